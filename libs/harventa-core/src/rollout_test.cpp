#include "harventa/core/rollout.hpp"

#include <gtest/gtest.h>

namespace harventa::core {
namespace {

TEST(RolloutBucket, HashesTheThreeTextsEachFollowedByAZeroByte) {
  struct Case {
    const char* unit;
    const char* product_id;
    const char* version;
    std::uint32_t bucket;
  };
  // Expected buckets from an independent SHA-256 of "unit\0product\0version\0".
  for (const Case& c :
       {Case{"abc", "def", "1.0.0", 15},  // digest 8ea3...: 36515 mod 100
        Case{"ab", "cdef", "1.0.0", 46}, Case{"abc", "def", "1.0.0-beta.1", 8},
        Case{"", "", "", 30}, Case{"demo-installation", "harventa-echo", "1.0.0-beta.1", 95},
        Case{"00000000000000000000000000000000", "p", "2.0.0", 79},
        Case{"\xc3\xa9", "def", "1.0.0", 65}}) {
    EXPECT_EQ(rollout_bucket(c.unit, c.product_id, c.version), c.bucket)
        << c.unit << " / " << c.product_id << " / " << c.version;
  }
}

}  // namespace
}  // namespace harventa::core
