#pragma once

#include <cstdint>
#include <expected>

#include "harventa/core/platform/host.hpp"

namespace harventa::core {

// IsWow64Process2's native machine: 0x8664 (AMD64) is x64 and 0xAA64 (ARM64)
// arm64; any other is unsupported.
std::expected<HostArch, PlatformError> host_arch_of_native_machine(std::uint16_t machine);

// RtlGetVersion's major, minor and build number as a dotted version.
std::expected<OsVersion, PlatformError> os_version_of(std::uint32_t major, std::uint32_t minor,
                                                      std::uint32_t build);

}  // namespace harventa::core
