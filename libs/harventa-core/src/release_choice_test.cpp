/*
 * Tests the choice of a build within one release through a table of cases, and the choice among
 * several releases through small lists whose order matters. The fixtures build hosts, artifacts
 * and manifests from short arguments. Errors are compared by value, so a case also fixes which
 * refusal comes first when several could apply.
 */
#include "harventa/core/release_choice.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "testing/release_fixtures.hpp"

namespace harventa::core {
namespace {

using test_support::artifact;
using test_support::host;
using test_support::release;

constexpr auto kWin = Os::windows;
constexpr auto kMac = Os::macos;

TEST(ChooseArtifact, PicksTheOneBuildThatFitsOrSaysWhyNone) {
  using Artifacts = std::vector<ReleaseArtifact>;
  struct Case {
    const char* name;
    Artifacts artifacts;
    HostInfo host;
    Channel channel;
    bool beta_allowed;
    std::expected<std::size_t, ArtifactError> expected;  // index of the chosen artifact
  };
  const HostInfo mac_arm = host(kMac, HostArch::arm64, "14.5");
  const HostInfo win_x64 = host(kWin, HostArch::x64, "10.0.19045");
  const HostInfo win_arm = host(kWin, HostArch::arm64, "10.0.22631");
  // Some cases depend on the order of the checks. The beta case lists no artifacts, which would
  // give NoBuildForOs if the channel were not tested first. Where the exe needs version 11 and the
  // host has 10.0.19045, the exe is not counted, so the msi at index 1 is chosen instead of
  // AmbiguousArtifacts. A minimum of 10.15 on a 10.15 host compares as equal and fits.
  const Case cases[] = {
      {"exact arch beats universal on macOS",
       {artifact(kMac, Arch::universal), artifact(kMac, Arch::arm64)},
       mac_arm,
       Channel::stable,
       false,
       1},
      {"universal when macOS has no exact build",
       {artifact(kWin, Arch::arm64), artifact(kMac, Arch::universal)},
       mac_arm,
       Channel::stable,
       false,
       1},
      {"Windows never takes a universal build",
       {artifact(kWin, Arch::universal)},
       win_arm,
       Channel::stable,
       false,
       std::unexpected(ArchitectureNotSupported{HostArch::arm64})},
      {"x64 build on an arm64 Windows host",
       {artifact(kWin, Arch::x64)},
       win_arm,
       Channel::stable,
       false,
       std::unexpected(ArchitectureNotSupported{HostArch::arm64})},
      {"only macOS builds on Windows",
       {artifact(kMac, Arch::x64), artifact(kMac, Arch::arm64)},
       win_x64,
       Channel::stable,
       false,
       std::unexpected(NoBuildForOs{kWin})},
      {"two formats for the same machine",
       {artifact(kWin, Arch::x64, "", PackageFormat::exe),
        artifact(kWin, Arch::x64, "", PackageFormat::msi)},
       win_x64,
       Channel::stable,
       false,
       std::unexpected(AmbiguousArtifacts{})},
      {"the other one needs a newer OS",
       {artifact(kWin, Arch::x64, "11", PackageFormat::exe),
        artifact(kWin, Arch::x64, "", PackageFormat::msi)},
       win_x64,
       Channel::stable,
       false,
       1},
      {"minimum equal to the host",
       {artifact(kMac, Arch::x64, "10.15")},
       host(kMac, HostArch::x64, "10.15"),
       Channel::stable,
       false,
       0},
      {"beta not welcome comes first",
       {},
       win_x64,
       Channel::beta,
       false,
       std::unexpected(BetaOnly{})},
      {"beta welcome", {artifact(kWin, Arch::x64)}, win_x64, Channel::beta, true, 0},
      {"stable with beta welcome", {artifact(kWin, Arch::x64)}, win_x64, Channel::stable, true, 0},
  };
  for (const Case& c : cases) {
    const ReleaseManifest r = release("p", "1.0.0", c.artifacts, c.channel);
    const auto chosen = choose_artifact(r, c.host, c.beta_allowed);
    // This asks whether an index is held, not whether it is nonzero, so index 0 still means an
    // expected success.
    if (c.expected) {
      // An assertion that ends the test, because the next line dereferences the result; the
      // remaining cases are then not run.
      ASSERT_TRUE(chosen.has_value()) << c.name;
      EXPECT_EQ(*chosen, c.artifacts[*c.expected]) << c.name;
    } else {
      ASSERT_FALSE(chosen.has_value()) << c.name;
      EXPECT_EQ(chosen.error(), c.expected.error()) << c.name;
    }
  }
}

// On a 10.13 host, 11.0 is noted first and 10.15.0 replaces it as lower. 10.15 compares as equal
// and changes nothing, which the check of the text at the end can tell apart. The arm64 build
// would accept 10.13, but it is skipped for an x64 host.
TEST(ChooseArtifact, OsTooOldNamesTheLowestMinimumFirstOfEqualOnes) {
  const ReleaseManifest r =
      release("p", "1.0.0",
              {artifact(kMac, Arch::x64, "11.0"), artifact(kMac, Arch::x64, "10.15.0"),
               artifact(kMac, Arch::x64, "10.15"), artifact(kMac, Arch::arm64, "10.1")});
  const auto chosen = choose_artifact(r, host(kMac, HostArch::x64, "10.13"), false);
  ASSERT_FALSE(chosen.has_value());
  // std::get throws when the variant holds another error, so the alternative is checked first.
  ASSERT_TRUE(std::holds_alternative<OsTooOld>(chosen.error()));
  EXPECT_EQ(std::get<OsTooOld>(chosen.error()).required.text, "10.15.0");
}

TEST(NewestReleaseForHost, TakesTheGreatestFittingVersionOfTheProduct) {
  // Each entry rules out one shortcut: a higher version of another product, a beta, a higher
  // version without a Windows build, and a lower version listed last, which must not win just by
  // coming later.
  const std::vector<ReleaseManifest> releases = {
      release("other", "9.0.0", {artifact(kWin, Arch::x64)}),
      release("p", "1.2.0", {artifact(kWin, Arch::x64)}),
      release("p", "1.3.0-beta.1", {artifact(kWin, Arch::x64)}, Channel::beta),
      release("p", "1.4.0", {artifact(kMac, Arch::x64)}),
      release("p", "1.1.0", {artifact(kWin, Arch::x64)}),
  };
  const HostInfo win = host(kWin, HostArch::x64, "10.0.19045");
  auto stable = newest_release_for_host(releases, "p", win, false);
  ASSERT_TRUE(stable.has_value());
  EXPECT_EQ(stable->release, releases[1]);
  EXPECT_EQ(stable->artifact, releases[1].artifacts[0]);
  auto beta = newest_release_for_host(releases, "p", win, true);
  ASSERT_TRUE(beta.has_value());
  // 1.3.0-beta.1 ranks below 1.3.0 but above 1.2.0, so allowing betas moves the choice from the
  // second entry to the third.
  EXPECT_EQ(beta->release, releases[2]);

  EXPECT_FALSE(newest_release_for_host(releases, "missing", win, true).has_value());
  EXPECT_FALSE(newest_release_for_host({}, "p", win, true).has_value());
  // The only macOS build in the list is for x64, and there is no universal one to fall back to, so
  // an arm64 Mac gets nothing.
  EXPECT_FALSE(newest_release_for_host(releases, "p", host(kMac, HostArch::arm64, "14"), true));
}

// Both releases fit and their versions compare as equal, so the package format is what tells which
// one was kept.
TEST(NewestReleaseForHost, OfEqualVersionsTheFirstListedWins) {
  const std::vector<ReleaseManifest> releases = {
      release("p", "2.0.0", {artifact(kWin, Arch::x64, "", PackageFormat::exe)}),
      release("p", "2.0.0", {artifact(kWin, Arch::x64, "", PackageFormat::msi)}),
  };
  auto chosen = newest_release_for_host(releases, "p", host(kWin, HostArch::x64, "10"), false);
  ASSERT_TRUE(chosen.has_value());
  EXPECT_EQ(chosen->artifact.format, PackageFormat::exe);
}

}  // namespace
}  // namespace harventa::core
