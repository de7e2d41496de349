#pragma once

#include <expected>
#include <span>
#include <string>

#include "shell/shell.hpp"

namespace harventa::app {

// Why the switches were refused: the switch that is not taken, or the value
// that --service-port does not take.
struct LaunchOptionsError {
  std::string text;

  friend bool operator==(const LaunchOptionsError&, const LaunchOptionsError&) = default;
};

std::string describe_launch_options_error(const LaunchOptionsError& error);

// The launcher's switches: --trace-startup; --automation in test builds;
// --service-port N in loopback builds. Anything else is refused.
std::expected<LaunchOptions, LaunchOptionsError> read_launch_options(
    std::span<char* const> arguments);

}  // namespace harventa::app
