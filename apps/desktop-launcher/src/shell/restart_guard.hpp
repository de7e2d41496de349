#pragma once

#include <chrono>
#include <deque>

namespace harventa::app {

// Decides whether the web view's page is loaded again after its process
// ended: not once the process has ended kMaxEnds times within kWindow.
class RestartGuard {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr int kMaxEnds = 3;
  static constexpr std::chrono::seconds kWindow{60};

  // Notes an end at `now`; true when the page may be loaded again.
  bool note_end(Clock::time_point now);

 private:
  std::deque<Clock::time_point> ends_;  // within kWindow of the last one
};

}  // namespace harventa::app
