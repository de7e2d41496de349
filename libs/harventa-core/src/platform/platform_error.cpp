/*
 * Turns a platform error into one line of text: an unsupported feature is named with its platform,
 * other failures with operation and detail.
 */
#include "harventa/core/platform/platform_error.hpp"

namespace harventa::core {

std::string describe_platform_error(const PlatformError& error) {
  switch (error.kind) {
    case PlatformError::Kind::Unsupported:
      return error.feature + " is not implemented on " + error.platform;
    case PlatformError::Kind::Failed:
    case PlatformError::Kind::NotAvailable:
      return error.operation + " failed: " + error.detail;
  }
  return {};
}

}  // namespace harventa::core
