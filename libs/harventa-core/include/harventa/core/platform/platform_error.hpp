#pragma once

#include <string>
#include <utility>

namespace harventa::core {

// The error of every platform service.
struct PlatformError {
  enum class Kind {
    Unsupported,  // a capability this platform lacks
    Failed,       // a failed step
  };
  Kind kind;
  std::string feature;    // Unsupported
  std::string platform;   // Unsupported
  std::string operation;  // Failed: a fixed name for the step
  std::string detail;     // Failed: made at run time

  static PlatformError unsupported(std::string feature, std::string platform) {
    return {Kind::Unsupported, std::move(feature), std::move(platform), {}, {}};
  }
  static PlatformError failed(std::string operation, std::string detail) {
    return {Kind::Failed, {}, {}, std::move(operation), std::move(detail)};
  }

  friend bool operator==(const PlatformError&, const PlatformError&) = default;
};

// "<feature> is not implemented on <platform>" or "<operation> failed: <detail>".
std::string describe_platform_error(const PlatformError& error);

}  // namespace harventa::core
