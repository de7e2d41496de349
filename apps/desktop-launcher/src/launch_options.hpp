#pragma once

#include <expected>
#include <span>
#include <string>
#include <utility>

#include "shell/shell.hpp"

namespace harventa::app {

// Why the switches were refused.
struct LaunchOptionsError {
  enum class Kind { UnknownOption, NotAPort };
  Kind kind;
  std::string argument;  // UnknownOption: the switch as given; NotAPort: the value after it

  static LaunchOptionsError unknown_option(std::string option) {
    return {Kind::UnknownOption, std::move(option)};
  }
  static LaunchOptionsError not_a_port(std::string value) {
    return {Kind::NotAPort, std::move(value)};
  }

  friend bool operator==(const LaunchOptionsError&, const LaunchOptionsError&) = default;
};

std::string describe_launch_options_error(const LaunchOptionsError& error);

// The launcher's switches: --trace-startup; --automation in test builds;
// --service-port N in loopback builds. Anything else is refused.
std::expected<LaunchOptions, LaunchOptionsError> read_launch_options(
    std::span<char* const> arguments);

}  // namespace harventa::app
