/*
 * Checks the clock against steady_clock and a sleep, with bounds that also hold on a slow machine.
 */
#include "harventa/core/clock.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace harventa::core {
namespace {

TEST(MonotonicClock, CountsMillisecondsFromItsCreation) {
  const auto before = std::chrono::steady_clock::now();
  const MonotonicClock clock;
  const std::uint64_t first = clock.now_ms();
  const auto since_before = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - before);
  // The outer interval begins before the clock exists and ends after its first reading, so it
  // cannot be shorter.
  EXPECT_LE(first, static_cast<std::uint64_t>(since_before.count()));
  std::this_thread::sleep_for(std::chrono::milliseconds(25));
  const std::uint64_t second = clock.now_ms();
  // Both readings are rounded down, yet times at least 25 ms apart still differ by 25 or more.
  EXPECT_GE(second, first + 25);
  EXPECT_GE(clock.now_ms(), second);
}

}  // namespace
}  // namespace harventa::core
