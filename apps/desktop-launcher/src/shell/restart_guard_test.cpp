/*
 * Feeds the guard made-up times, so the window is tested without waiting.
 */
#include "shell/restart_guard.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace harventa::app {
namespace {

using std::chrono::seconds;

// Whether each end, at these seconds, lets the page load again.
std::vector<bool> restarts_at(std::initializer_list<int> seconds_at) {
  RestartGuard guard;
  std::vector<bool> allowed;
  for (int at : seconds_at)
    allowed.push_back(guard.note_end(RestartGuard::Clock::time_point{} + seconds(at)));
  return allowed;
}

TEST(RestartGuard, StopsAtTheThirdEndWithinAMinuteOnly) {
  struct Case {
    std::initializer_list<int> ends;
    std::vector<bool> allowed;
  };
  // The edge lies at 60 s. With ends at 0, 30 and 59 all three count and the last is refused; at
  // 0, 30 and 60 the first is dropped, which leaves two. In the last case 0 is dropped at 100, so
  // the refusal comes at 102.
  for (const auto& [ends, allowed] : std::initializer_list<Case>{
           {{0}, {true}},
           {{0, 1}, {true, true}},
           {{0, 1, 2}, {true, true, false}},
           {{0, 30, 59}, {true, true, false}},
           {{0, 30, 60}, {true, true, true}},
           {{0, 45, 90, 135, 180}, {true, true, true, true, true}},
           {{0, 100, 101, 102}, {true, true, true, false}},
       }) {
    EXPECT_EQ(restarts_at(ends), allowed);
  }
}

}  // namespace
}  // namespace harventa::app
