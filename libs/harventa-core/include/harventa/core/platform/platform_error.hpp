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
    // The service is not available now (a locked keyring, no Secret Service
    // yet): the same call may succeed later. The text does not show it.
    bool not_available_now = false;
    friend bool operator==(const Failed&, const Failed&) = default;
  };

  std::variant<Unsupported, Failed> value;

  static PlatformError failed(std::string operation, std::string detail) {
    return PlatformError{Failed{std::move(operation), std::move(detail)}};
  }
  static PlatformError not_available(std::string operation, std::string detail) {
    return PlatformError{Failed{std::move(operation), std::move(detail), true}};
  }

  bool is_not_available_now() const {
    const auto* failure = std::get_if<Failed>(&value);
    return failure != nullptr && failure->not_available_now;
  }

  friend bool operator==(const PlatformError&, const PlatformError&) = default;
};

// "<feature> is not implemented on <platform>" or "<operation> failed: <detail>".
std::string describe_platform_error(const PlatformError& error);

}  // namespace harventa::core
