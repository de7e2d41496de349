/*
 * Fixes which installations see a release during a staged rollout. The tests go from
 * rollout_bucket, through the percentage lookup in release_in_rollout, to filtering a list. Unit
 * "abc" with def 1.0.0 falls into bucket 15, and later tests rely on that number to probe the
 * boundary. Changed buckets would move installations in or out of a running rollout, so the
 * expected values must not be adapted to new code.
 */
#include "harventa/core/rollout.hpp"

#include <gtest/gtest.h>

#include "testing/release_fixtures.hpp"

namespace harventa::core {
namespace {

// "abc" + "def" and "ab" + "cdef" join to the same letters; the zero byte after each text keeps
// their hashes apart, giving buckets 15 and 46.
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

namespace harventa::core {
namespace {

using test_support::artifact;
using test_support::release;

TEST(ReleaseInRollout, ShowsAReleaseWhenTheBucketIsBelowItsPercentage) {
  // Unit "abc" falls into bucket 15 for def 1.0.0.
  const ReleaseManifest def = release("def", "1.0.0", {artifact(Os::windows, Arch::x64)});
  struct Case {
    std::optional<std::uint32_t> percent;
    bool visible;
  };
  // Bucket 15 is hidden at 15 percent, since 15 < 15 is false, and shown at 16. Without an entry
  // the percentage counts as 100.
  for (const Case& c : {Case{15, false}, Case{16, true}, Case{0, false}, Case{99, true},
                        Case{100, true}, Case{std::nullopt, true}}) {
    RolloutPercents percents;
    if (c.percent) percents[{"def", "1.0.0"}] = *c.percent;
    // An entry for another product with the same version must have no effect.
    percents[{"other", "1.0.0"}] = 0;
    EXPECT_EQ(release_in_rollout({percents, "abc"}, def), c.visible)
        << (c.percent ? std::to_string(*c.percent) : "no entry");
  }
  // A percentage of 0 hides the release from every installation.
  const RolloutPercents closed{{{"def", "1.0.0"}, 0}};
  for (const char* unit : {"abc", "demo-installation", "", "00000000000000000000000000000000"}) {
    EXPECT_FALSE(release_in_rollout({closed, unit}, def)) << unit;
  }
}

TEST(ReleaseInRollout, LooksUpThePercentageByTheVersionTextForm) {
  const ReleaseManifest beta =
      release("def", "1.0.0-beta.1", {artifact(Os::windows, Arch::x64)}, Channel::beta);
  // The pre-release suffix is part of the key, so an entry for 1.0.0 does not hide 1.0.0-beta.1.
  const RolloutPercents by_plain_version{{{"def", "1.0.0"}, 0}};
  const RolloutPercents by_beta_version{{{"def", "1.0.0-beta.1"}, 0}};
  EXPECT_TRUE(release_in_rollout({by_plain_version, "abc"}, beta));
  EXPECT_FALSE(release_in_rollout({by_beta_version, "abc"}, beta));
}

TEST(FilterReleasesInRollout, KeepsTheVisibleReleasesInTheirOrder) {
  const std::vector<ReleaseManifest> releases = {
      release("def", "2.0.0", {artifact(Os::windows, Arch::x64)}),
      release("def", "1.0.0", {artifact(Os::windows, Arch::x64)}),
      release("ghi", "1.0.0", {artifact(Os::macos, Arch::universal)}),
      release("def", "0.9.0", {artifact(Os::windows, Arch::x64)}),
  };
  // def 2.0.0 is closed at 0 and def 1.0.0 misses by one, with bucket 15 at 15 percent. The other
  // two have no entry and stay, in input order.
  const RolloutPercents percents{{{"def", "1.0.0"}, 15}, {{"def", "2.0.0"}, 0}};
  const std::vector<ReleaseManifest> visible =
      filter_releases_in_rollout(releases, percents, "abc");
  // Ends the test on a wrong size, before the elements are indexed.
  ASSERT_EQ(visible.size(), 2u);
  EXPECT_EQ(visible[0], releases[2]);
  EXPECT_EQ(visible[1], releases[3]);
  EXPECT_TRUE(filter_releases_in_rollout({}, percents, "abc").empty());
}

}  // namespace
}  // namespace harventa::core
