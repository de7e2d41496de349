/*
 * Drops the ends that are kWindow old or older, then counts the new one.
 */
#include "shell/restart_guard.hpp"

namespace harventa::app {

bool RestartGuard::note_end(Clock::time_point now) {
  while (!ends_.empty() && now - ends_.front() >= kWindow) ends_.pop_front();
  ends_.push_back(now);
  return ends_.size() < static_cast<std::size_t>(kMaxEnds);
}

}  // namespace harventa::app
