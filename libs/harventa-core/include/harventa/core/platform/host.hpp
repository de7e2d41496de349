#pragma once

#include <expected>
#include <string_view>

#include "harventa/core/catalog_enums.hpp"
#include "harventa/core/platform/platform_error.hpp"
#include "harventa/core/version.hpp"

namespace harventa::core {

// The computer as the catalog sees it.
struct HostInfo {
  OsVersion os_version;
  Os os = Os::windows;
  HostArch arch = HostArch::x64;

  friend bool operator==(const HostInfo&, const HostInfo&) = default;
};

// The catalog offers Windows and macOS builds only, so this computer is
// presented as Windows of this version (a build setting) on its own processor.
inline constexpr std::string_view kPresentedOsVersion = "10.0.26100";

// The processor first, then the OS version; the first failure is returned.
std::expected<HostInfo, PlatformError> detect_platform();
std::expected<OsVersion, PlatformError> query_os_version();
std::expected<HostArch, PlatformError> query_cpu_arch();

// "x86_64" is x64 and "aarch64" arm64; any other machine is unsupported.
std::expected<HostArch, PlatformError> host_arch_of_machine(std::string_view machine);

}  // namespace harventa::core
