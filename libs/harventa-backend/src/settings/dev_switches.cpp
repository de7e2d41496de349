/*
 * Maps a host preset to the host record to present. The detected preset hands back the detected
 * record whole; the fixed ones go through preset_host, which joins a set system and processor to a
 * version text.
 */
#include "settings/dev_switches.hpp"

#include <string_view>

namespace harventa::backend {
namespace {

core::HostInfo preset_host(core::Os os, core::HostArch arch, std::string_view version,
                           const core::HostInfo& detected) {
  // A version text that does not parse gives way to the detected version, while the system and
  // processor stay those of the preset.
  auto parsed = core::parse_dotted_version(version);
  return {.os_version = parsed ? *parsed : detected.os_version, .os = os, .arch = arch};
}

}  // namespace

core::HostInfo presented_host(core::HostPreset preset, const core::HostInfo& detected) {
  using core::HostArch;
  using core::Os;
  switch (preset) {
    case core::HostPreset::detected:
      return detected;
    case core::HostPreset::windows_x64:
      return preset_host(Os::windows, HostArch::x64, "10.0.26100", detected);
    case core::HostPreset::windows_arm64:
      return preset_host(Os::windows, HostArch::arm64, "10.0.26100", detected);
    case core::HostPreset::macos_arm64:
      return preset_host(Os::macos, HostArch::arm64, "14.5", detected);
    case core::HostPreset::macos_x64:
      return preset_host(Os::macos, HostArch::x64, "13.6", detected);
  }
  // Each case above returns, so only a value without a case gets here, and it counts as detected.
  return detected;
}

}  // namespace harventa::backend
