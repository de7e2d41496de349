/*
 * Estimates a download's remaining time in whole-number arithmetic.
 */
#include "task_view.hpp"

#include <limits>

namespace harventa::backend {

std::optional<std::uint32_t> eta_seconds(std::uint64_t remaining, std::uint64_t speed) {
  if (speed == 0) return std::nullopt;
  // Unlike adding speed - 1 first, this cannot overflow: 10 bytes at 4 per second give 2 + 1 = 3.
  const std::uint64_t seconds = remaining / speed + (remaining % speed != 0 ? 1 : 0);
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(seconds < kMax ? seconds : kMax);
}

}  // namespace harventa::backend
