#pragma once

#include <expected>
#include <span>
#include <string>

#include "shell/shell.hpp"

namespace harventa::app {

// The launcher's switches: --trace-startup; --automation in test builds;
// --service-port N in loopback builds. Anything else is refused with a text.
std::expected<LaunchOptions, std::string> read_launch_options(std::span<char* const> arguments);

}  // namespace harventa::app
