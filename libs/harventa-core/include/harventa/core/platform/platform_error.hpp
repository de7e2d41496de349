#pragma once

#include <string>
#include <utility>

namespace harventa::core {

// The error of every platform service.
struct PlatformError {
  enum class Kind {
    Unsupported,   // a capability this platform lacks
    Failed,        // a failed step
    NotAvailable,  // a failed step that may succeed later (a locked keyring, no Secret Service yet)
  };
  Kind kind;
  std::string feature;    // Unsupported
  std::string platform;   // Unsupported
  std::string operation;  // Failed, NotAvailable: a fixed name for the step
  std::string detail;     // Failed, NotAvailable: made at run time

  static PlatformError unsupported(std::string feature, std::string platform) {
    return {Kind::Unsupported, std::move(feature), std::move(platform), {}, {}};
  }
  static PlatformError failed(std::string operation, std::string detail) {
    return {Kind::Failed, {}, {}, std::move(operation), std::move(detail)};
  }
  static PlatformError not_available(std::string operation, std::string detail) {
    return {Kind::NotAvailable, {}, {}, std::move(operation), std::move(detail)};
  }

  // The same call may succeed later.
  bool is_not_available_now() const { return kind == Kind::NotAvailable; }

  friend bool operator==(const PlatformError&, const PlatformError&) = default;
};

// "<feature> is not implemented on <platform>" or "<operation> failed: <detail>"
// (the same text whether or not the step may succeed later).
std::string describe_platform_error(const PlatformError& error);

}  // namespace harventa::core
