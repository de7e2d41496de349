#pragma once

#include <cstdint>
#include <optional>

namespace harventa::mock {

// Seconds left for `remaining` bytes at `speed` bytes per second, a started
// second counting whole and capped at the largest 32-bit count; none while
// nothing moves.
std::optional<std::uint32_t> eta_seconds(std::uint64_t remaining, std::uint64_t speed);

// A task of 0 bytes is shown as 1 byte, so that its progress has a scale.
inline std::uint64_t shown_total(std::uint64_t bytes_total) {
  return bytes_total == 0 ? 1 : bytes_total;
}

}  // namespace harventa::mock
