#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "harventa/core/download_engine.hpp"

namespace harventa::backend {

// Seconds left for `remaining` bytes at `speed` bytes per second, a started
// second counting whole and capped at the largest 32-bit count; none while
// nothing moves.
std::optional<std::uint32_t> eta_seconds(std::uint64_t remaining, std::uint64_t speed);

// A task of 0 bytes is shown as 1 byte, so that its progress has a scale.
inline std::uint64_t shown_total(std::uint64_t bytes_total) {
  return bytes_total == 0 ? 1 : bytes_total;
}

// The phase of the product's newest task that is neither completed nor
// cancelled; `none` without one.
template <class Task>
core::DownloadPhase newest_unfinished_phase(const std::vector<Task>& tasks,
                                            std::string_view product_id) {
  for (auto task = tasks.rbegin(); task != tasks.rend(); ++task) {
    if (task->product_id != product_id) continue;
    const core::DownloadPhase phase = core::download_phase_of_state(task->state);
    if (phase != core::DownloadPhase::none) return phase;
  }
  return core::DownloadPhase::none;
}

}  // namespace harventa::backend
