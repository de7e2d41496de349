#pragma once

#include <expected>
#include <functional>

#include "hooks/app_handle.hpp"
#include "hooks/invoke.hpp"
#include "hooks/setup_error.hpp"
#include "hooks/uri_scheme.hpp"

namespace harventa::app {

// Called for every command call that passed the capability check; true when
// it took charge of the call.
using InvokeHandler = std::function<bool(AppHandle&, InvokeCall&)>;
// Called for every request to a registered scheme; answers through the responder.
using UriSchemeHandler = std::function<void(AppHandle&, UriSchemeRequest, UriSchemeResponder)>;
// Called once on the main thread before any call or scheme request; an error ends the program.
using SetupHook = std::function<std::expected<void, SetupError>(AppHandle&)>;

}  // namespace harventa::app
