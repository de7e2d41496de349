/*
 * Checks parse_launcher_manifest() against a valid document, against edited copies that must still
 * be accepted and against edited copies that must be refused. The input comes from
 * valid_launcher() with members set or removed at JSON Pointer paths, so a case differs from a
 * good document only by its listed edits. The first two tests look at the parsed fields, while the
 * last compares the reported code, pointer and message. Several refused cases break two rules at
 * once, which pins down the order in which the reader looks for problems.
 */
#include "harventa/core/manifest/launcher_manifest.hpp"

#include <gtest/gtest.h>

#include "testing/manifest_documents.hpp"
#include "testing/manifest_edits.hpp"

namespace harventa::core {
namespace {

using test_support::edited;
using test_support::IssueCase;
using test_support::JsonEdit;
using test_support::remove;
using test_support::set;
using Code = ManifestIssueCode;
using test_support::kLauncherDigest;
using test_support::platform_entry;
using test_support::valid_launcher;

TEST(LauncherManifest, ReadsAValidDocument) {
  auto launcher = parse_launcher_manifest(valid_launcher());
  // The streamed text is evaluated only when the assertion fails, so error() is not called on a
  // successful result. ASSERT also ends the test here, before launcher is dereferenced.
  ASSERT_TRUE(launcher) << describe_manifest_issue(launcher.error());
  EXPECT_EQ(format_semver(launcher->version), "0.2.0");
  EXPECT_EQ(launcher->channel, Channel::stable);
  EXPECT_EQ(launcher->pub_date, "2026-10-22T09:00:00Z");
  ASSERT_TRUE(launcher->minimum_supported_version);
  EXPECT_EQ(format_semver(*launcher->minimum_supported_version), "0.1.0");
  EXPECT_EQ(launcher->rollout_percent, 5);
  // platforms is a sequence of target and entry pairs; a wrong size has to stop the test before
  // platforms[0] is read.
  ASSERT_EQ(launcher->platforms.size(), 1u);
  EXPECT_EQ(launcher->platforms[0].first, UpdaterTarget::windows_x86_64_nsis);
  EXPECT_EQ(launcher->platforms[0].second.size_bytes, 2005000u);
  EXPECT_EQ(launcher->platforms[0].second.sha256, parse_sha256_hex(kLauncherDigest));
}

// Two platforms are added to the one in the valid document, darwin first and Windows second, yet
// the result must come out in target order. The minimum supported version 9.0.0 is above the
// document's own 0.2.0 and is still accepted, so the reader does not compare the two.
TEST(LauncherManifest, OrdersPlatformsByTargetAndReadsOptionalMembers) {
  auto launcher = parse_launcher_manifest(edited(
      valid_launcher(),
      {remove("/rollout_percent"), remove("/notes"), set("/minimum_supported_version", "9.0.0"),
       set("/platforms/darwin-x86_64", platform_entry("https://any.host.test/a.dmg")),
       set("/platforms/windows-x86_64", platform_entry("https://x.test/b.exe"))}));
  ASSERT_TRUE(launcher) << describe_manifest_issue(launcher.error());
  // A removed optional member stays without a value; no default such as 0 or 100 takes the place
  // of rollout_percent.
  EXPECT_FALSE(launcher->rollout_percent);
  EXPECT_FALSE(launcher->notes);
  ASSERT_EQ(launcher->platforms.size(), 3u);
  EXPECT_EQ(launcher->platforms[0].first, UpdaterTarget::windows_x86_64);
  EXPECT_EQ(launcher->platforms[1].first, UpdaterTarget::windows_x86_64_nsis);
  EXPECT_EQ(launcher->platforms[2].first, UpdaterTarget::darwin_x86_64);

  // These sit on the accepted side of the limits: 0 and 100 percent, a signature of exactly 4096
  // characters, and a URL with a one-letter host and no path. The signatures "ab" and "a+/b=="
  // show that the length need not be a multiple of four and that padding may be absent.
  const std::vector<std::vector<JsonEdit>> accepted = {
      {set("/rollout_percent", 0)},
      {set("/rollout_percent", 100.0)},
      {set("/platforms/windows-x86_64-nsis/signature", "ab")},
      {set("/platforms/windows-x86_64-nsis/signature", "a+/b==")},
      {set("/platforms/windows-x86_64-nsis/signature", std::string(4096, 'A'))},
      {set("/platforms/windows-x86_64-nsis/url", "https://x")},
      {set("/version", "0.2.0-beta.1"), set("/channel", "beta")},
  };
  for (const auto& edits : accepted) {
    auto result = parse_launcher_manifest(edited(valid_launcher(), edits));
    EXPECT_TRUE(result) << test_support::describe(edits) << describe_manifest_issue(result.error());
  }
  // The loop above tests acceptance only; this also shows that 100.0, a floating-point JSON
  // number, is read as the integer 100.
  auto full = parse_launcher_manifest(edited(valid_launcher(), {set("/rollout_percent", 100.0)}));
  EXPECT_EQ(full->rollout_percent, 100);
}

TEST(LauncherManifest, ReportsTheFirstBrokenRule) {
  const std::string entry = "/platforms/windows-x86_64-nsis";
  const std::string url_message = "url must be an https:// URL of printable ASCII characters";
  // Takes the expected message from the semver parser itself, so the cases test that its wording
  // is passed on. The text must be one that parse_strict_semver() refuses, because error() is read
  // without a check.
  auto invalid_semver = [](std::string_view text) {
    return describe_version_error(parse_strict_semver(text).error());
  };
  // Each row gives the edits, then the expected code, pointer and message. Pointers are escaped
  // and messages are not: the path "/platforms/b~0y" adds a member named "b~y". With "zz/x" and
  // "b~y" both unknown, the one set second is reported, so insertion order does not decide. The
  // long URL has a 15-character prefix and 2034 letters, 2049 in all, and is refused.
  const IssueCase cases[] = {
      {{remove("/platforms")},
       Code::missing_field,
       "/platforms",
       "missing required field \"platforms\""},
      {{set("/stage", 1)}, Code::unknown_field, "/stage", "unknown field \"stage\""},
      {{set("/version", "v0.2.0")}, Code::invalid_value, "/version", invalid_semver("v0.2.0")},
      {{set("/channel", "nightly")}, Code::invalid_value, "/channel", "unsupported channel"},
      {{set("/channel", 1)}, Code::invalid_value, "/channel", "unsupported channel"},
      {{set("/pub_date", "2026-10-22")},
       Code::invalid_value,
       "/pub_date",
       "pub_date must be an RFC 3339 UTC timestamp ending in Z"},
      {{set("/notes", std::string(20001, 'n'))},
       Code::invalid_value,
       "/notes",
       "text is longer than 20000 characters"},
      {{set("/minimum_supported_version", 3)},
       Code::invalid_value,
       "/minimum_supported_version",
       "must be a string"},
      {{set("/minimum_supported_version", "0.1")},
       Code::invalid_value,
       "/minimum_supported_version",
       invalid_semver("0.1")},
      {{set("/rollout_percent", 101)},
       Code::invalid_value,
       "/rollout_percent",
       "must be an integer between 0 and 100"},
      {{set("/platforms", Json::array())}, Code::invalid_value, "/platforms", "must be an object"},
      {{set("/platforms", Json::object())},
       Code::invalid_value,
       "/platforms",
       "at least one platform is required"},
      {{set("/platforms/linux-x86_64", 1)},
       Code::unknown_field,
       "/platforms/linux-x86_64",
       "unknown updater platform \"linux-x86_64\""},
      {{set("/platforms/zz~1x", 1), set("/platforms/b~0y", 1)},
       Code::unknown_field,
       "/platforms/b~0y",
       "unknown updater platform \"b~y\""},
      {{set("/platforms/win~1arm", 1)},
       Code::unknown_field,
       "/platforms/win~1arm",
       "unknown updater platform \"win/arm\""},
      // Unknown targets are found before any entry is read.
      {{set(entry + "/url", "http://x"), set("/platforms/zzz", 1)},
       Code::unknown_field,
       "/platforms/zzz",
       "unknown updater platform \"zzz\""},
      // Entries are read in target order, whatever the document's order.
      {{set("/platforms/darwin-x86_64", 1), set("/platforms/windows-x86_64-msi", 2)},
       Code::invalid_value,
       "/platforms/windows-x86_64-msi",
       "must be an object"},
      {{set(entry + "/extra", 1)},
       Code::unknown_field,
       entry + "/extra",
       "unknown field \"extra\""},
      {{remove(entry + "/signature")},
       Code::missing_field,
       entry + "/signature",
       "missing required field \"signature\""},
      {{set(entry + "/url", "https://")}, Code::invalid_value, entry + "/url", url_message},
      {{set(entry + "/url", "HTTPS://x.test/a")}, Code::invalid_value, entry + "/url", url_message},
      {{set(entry + "/url", "http://x.test/a")}, Code::invalid_value, entry + "/url", url_message},
      {{set(entry + "/url", "https://x.test/a b")},
       Code::invalid_value,
       entry + "/url",
       url_message},
      {{set(entry + "/url", "https://x.test/\xC3\xA9")},
       Code::invalid_value,
       entry + "/url",
       url_message},
      {{set(entry + "/url", "https://x.test/" + std::string(2049 - 15, 'a'))},
       Code::invalid_value,
       entry + "/url",
       url_message},
      {{set(entry + "/url", 5)}, Code::invalid_value, entry + "/url", "must be a string"},
      {{set(entry + "/signature", "abc===")},
       Code::invalid_value,
       entry + "/signature",
       "signature must be base64"},
      {{set(entry + "/signature", "ab-_")},
       Code::invalid_value,
       entry + "/signature",
       "signature must be base64"},
      {{set(entry + "/signature", "==")},
       Code::invalid_value,
       entry + "/signature",
       "signature must be base64"},
      {{set(entry + "/signature", std::string(4097, 'A'))},
       Code::invalid_value,
       entry + "/signature",
       "signature must be base64"},
      {{set(entry + "/sha256", "0x" + kLauncherDigest.substr(2))},
       Code::invalid_value,
       entry + "/sha256",
       "sha256 must be 64 lowercase hexadecimal characters"},
      {{set(entry + "/size_bytes", 0)},
       Code::invalid_value,
       entry + "/size_bytes",
       "must be an integer between 1 and 9007199254740991"},
  };
  // The refused signatures fail one rule in different ways: three padding signs, the URL-safe
  // characters '-' and '_', padding without data, and 4097 letters, one more than the accepted
  // case above.
  test_support::expect_issues(parse_launcher_manifest, valid_launcher(), cases);
}

}  // namespace
}  // namespace harventa::core
