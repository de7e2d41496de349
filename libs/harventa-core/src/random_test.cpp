/*
 * Checks the form and spread of random_id_16, and fill_random on large and empty spans.
 */
#include "harventa/core/random.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>

namespace harventa::core {
namespace {

TEST(RandomId16, IsAlwaysThirtyTwoLowerCaseHexDigitsAndDiffers) {
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    const auto id = random_id_16();
    ASSERT_TRUE(id.has_value()) << describe_random_error(id.error());
    ASSERT_EQ(id->size(), 32u);
    EXPECT_TRUE(std::all_of(id->begin(), id->end(), [](char c) {
      return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
    })) << *id;
    seen.insert(*id);
  }
  // The set drops repeats, so 200 entries mean that no two ids matched.
  EXPECT_EQ(seen.size(), 200u);
}

TEST(FillRandom, FillsLargeBuffersAndEmptyOnes) {
  std::array<std::uint8_t, 70'000> big{};
  ASSERT_TRUE(fill_random(big).has_value());
  // About 1 random byte in 256 is zero, so some 69,700 should not be; 10,000 bytes left unfilled
  // would fail.
  EXPECT_GT(std::count_if(big.begin(), big.end(), [](std::uint8_t b) { return b != 0; }), 60'000);
  EXPECT_TRUE(fill_random(std::span<std::uint8_t>{}).has_value());
}

}  // namespace
}  // namespace harventa::core
