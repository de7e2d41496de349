#pragma once

#include <string_view>

#include "hooks/app_handle.hpp"
#include "hooks/invoke.hpp"

namespace harventa::app {

// A command body: answers the call exactly once, from a runtime thread.
using CommandBody = void (*)(AppHandle& app, InvokeCall call);

// The body of a command that a backend operation serves; null for any other name.
CommandBody command_body(std::string_view command);

}  // namespace harventa::app
