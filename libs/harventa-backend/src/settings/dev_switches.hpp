#pragma once

#include <cstdint>

#include "harventa/core/platform/host.hpp"
#include "harventa/core/status_records.hpp"

namespace harventa::backend {

// The developer switches of the demo tools, all off at start. The large
// catalog is the catalog index's switch and the session's expiry the
// session's.
struct DevSwitches {
  bool offline = false;
  bool server_error = false;
  std::uint32_t latency_ms = 0;  // slept before every command
  core::HostPreset host_preset = core::HostPreset::detected;
  bool empty_account = false;
  bool fail_next_download = false;
  bool fail_next_verification = false;
};

inline constexpr std::uint32_t kMaxLatencyMs = 5'000;

// The host as the preset presents it: the detected one, or a fixed Windows
// or macOS host.
core::HostInfo presented_host(core::HostPreset preset, const core::HostInfo& detected);

}  // namespace harventa::backend
