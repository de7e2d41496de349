#pragma once

#include <string>
#include <variant>

namespace harventa::core {

// The error of every platform service.
struct PlatformError {
  // A capability this platform lacks.
  struct Unsupported {
    std::string feature;
    std::string platform;
    friend bool operator==(const Unsupported&, const Unsupported&) = default;
  };
  // A failed step: a fixed name for the step and a detail made at run time.
  struct Failed {
    std::string operation;
    std::string detail;
    friend bool operator==(const Failed&, const Failed&) = default;
  };

  std::variant<Unsupported, Failed> value;

  static PlatformError failed(std::string operation, std::string detail) {
    return PlatformError{Failed{std::move(operation), std::move(detail)}};
  }

  friend bool operator==(const PlatformError&, const PlatformError&) = default;
};

// "<feature> is not implemented on <platform>" or "<operation> failed: <detail>".
std::string describe_platform_error(const PlatformError& error);

}  // namespace harventa::core
