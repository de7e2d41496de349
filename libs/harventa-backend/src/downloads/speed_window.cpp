/*
 * Turns a running byte count into bytes per second by comparing it with the count and time kept at
 * the last restart; each speed returned restarts the window.
 */
#include "downloads/speed_window.hpp"

#include <algorithm>

#include "downloads/saturating.hpp"

namespace harventa::backend {

void SpeedWindow::restart(std::uint64_t count, std::uint64_t limit, Clock::time_point now) {
  start_ = now;
  count_ = count;
  limit_ = limit;
}

std::optional<std::uint64_t> SpeedWindow::sample(std::uint64_t count, std::uint64_t limit,
                                                 Clock::time_point now) {
  if (limit != limit_) {
    restart(count, limit, now);
    return std::nullopt;
  }
  if (now - start_ < kLength) return std::nullopt;
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - start_).count();
  // A count that went back gives 0 instead of a wrapped difference.
  const std::uint64_t moved = count > count_ ? count - count_ : 0;
  restart(count, limit, now);
  // 300,000 bytes over 600 ms give 500,000 bytes per second.
  return saturating_mul(moved, 1000) / std::max<std::uint64_t>(elapsed, 1);
}

}  // namespace harventa::backend
