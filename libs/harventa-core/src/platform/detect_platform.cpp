/*
 * Combines the processor architecture and the system version into one host description, or returns
 * the error of the first query that fails.
 */
#include "harventa/core/platform/host.hpp"

namespace harventa::core {

std::expected<HostInfo, PlatformError> detect_platform() {
  const auto arch = query_cpu_arch();
  if (!arch) return std::unexpected(arch.error());
  auto version = query_os_version();
  if (!version) return std::unexpected(version.error());
  return HostInfo{.os_version = std::move(*version), .os = Os::windows, .arch = *arch};
}

}  // namespace harventa::core
