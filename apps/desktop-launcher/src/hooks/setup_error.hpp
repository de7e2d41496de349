#pragma once

#include <string>

namespace harventa::app {

// Why set-up could not build the long-lived objects: the failing piece's own text.
struct SetupError {
  std::string text;

  friend bool operator==(const SetupError&, const SetupError&) = default;
};

std::string describe_setup_error(const SetupError& error);

}  // namespace harventa::app
