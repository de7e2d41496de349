#include "harventa/core/clock.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace harventa::core {
namespace {

TEST(MonotonicClock, CountsMillisecondsFromItsCreation) {
  const MonotonicClock clock;
  const std::uint64_t first = clock.now_ms();
  EXPECT_LT(first, 1'000u);
  std::this_thread::sleep_for(std::chrono::milliseconds(25));
  const std::uint64_t second = clock.now_ms();
  EXPECT_GE(second, first + 25);
  EXPECT_GE(clock.now_ms(), second);
}

}  // namespace
}  // namespace harventa::core
