#include "harventa/core/platform/platform_error.hpp"

namespace harventa::core {

std::string describe_platform_error(const PlatformError& error) {
  if (const auto* failed = std::get_if<PlatformError::Failed>(&error.value)) {
    return failed->operation + " failed: " + failed->detail;
  }
  const auto& unsupported = std::get<PlatformError::Unsupported>(error.value);
  return unsupported.feature + " is not implemented on " + unsupported.platform;
}

}  // namespace harventa::core
