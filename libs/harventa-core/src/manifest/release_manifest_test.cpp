/*
 * Tests parse_release_manifest by editing one valid document through JSON pointers, so that a
 * case's result comes from its edits. One test reads the unedited document back, one holds inputs
 * that lie just inside the rules, and one holds inputs that break them, each with the expected
 * code, pointer and message. Where a row breaks two rules at once, the issue it expects also fixes
 * the order of the parser's checks.
 */
#include "harventa/core/manifest/release_manifest.hpp"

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
using test_support::kReleaseDigest;
using test_support::valid_release;

// Takes the expected text from the version parser itself, so a rewording there does not break the
// table below. If the text were accepted after all, the placeholder would stand in the expectation
// and show that the row no longer tests a bad version.
std::string semver_message(std::string_view text) {
  auto parsed = parse_strict_semver(text);
  return parsed ? "<valid>" : describe_version_error(parsed.error());
}

TEST(ReleaseManifest, ReadsAValidDocument) {
  auto release = parse_release_manifest(valid_release());
  // An ASSERT, because the lines below dereference release; with an EXPECT the test would go on
  // into a result that holds no manifest.
  ASSERT_TRUE(release) << describe_manifest_issue(release.error());
  EXPECT_EQ(release->product_id, "aurora-verb");
  EXPECT_EQ(format_semver(release->version), "1.4.0");
  EXPECT_EQ(release->channel, Channel::stable);
  EXPECT_EQ(release->published_at, "2026-10-21T09:00:00Z");
  ASSERT_TRUE(release->notes);
  // Guards the two index accesses below, which would run past the end of a shorter list.
  ASSERT_EQ(release->artifacts.size(), 2u);
  const auto& windows = release->artifacts[0];
  EXPECT_EQ(windows.os, Os::windows);
  EXPECT_EQ(windows.format, PackageFormat::zip);
  // 50 MiB in bytes: 50 * 1048576 = 52428800.
  EXPECT_EQ(windows.size_bytes, 52428800u);
  // The right side is the parser's result and not a bare digest, so the comparison also fails if
  // the constant itself does not parse.
  EXPECT_EQ(windows.sha256, parse_sha256_hex(kReleaseDigest));
  ASSERT_TRUE(windows.min_os);
  EXPECT_EQ(windows.min_os->text, "10.0.19041");
  // The second artifact covers what the first does not: the universal architecture, accepted here
  // because the system is macOS, and a missing min_os, which has to come out as an empty optional.
  const auto& mac = release->artifacts[1];
  EXPECT_EQ(mac.arch, Arch::universal);
  EXPECT_EQ(mac.size_bytes, 60817408u);
  EXPECT_FALSE(mac.min_os);
}

// Guards against rules that are too strict: each list of edits must leave the document acceptable.
TEST(ReleaseManifest, AcceptsTheEdgesOfEachRule) {
  // Edits that only work together share a list. Artifact 0 is a Windows one, so universal passes
  // only when os is changed to macos with it. The size 9007199254740991 is 2^53 - 1, the largest
  // accepted; the table in the next test refuses the number after it.
  const std::vector<std::vector<JsonEdit>> cases = {
      {remove("/notes")},
      {set("/version", "1.2.3-beta.1"), set("/channel", "beta")},
      {set("/published_at", "2026-10-21T09:00:00.5Z")},
      {set("/artifacts/0/size_bytes", 9007199254740991)},
      {set("/artifacts/0/min_os", "11.0")},
      {set("/artifacts/0/os", "macos"), set("/artifacts/0/arch", "universal")},
      {set("/artifacts/0/format", "dmg"), set("/artifacts/0/os", "macos")},
  };
  for (const auto& edits : cases) {
    // Every round edits a fresh valid document, so no case sees the edits of an earlier one.
    auto release = parse_release_manifest(edited(valid_release(), edits));
    // The streamed text is evaluated only when the expectation fails, so error() is not called on
    // a successful result.
    EXPECT_TRUE(release) << test_support::describe(edits)
                         << describe_manifest_issue(release.error());
  }
  // The loop shows only that these edits are accepted; this and the next check look at what was
  // read from them.
  auto without_notes = parse_release_manifest(edited(valid_release(), {remove("/notes")}));
  EXPECT_FALSE(without_notes->notes);
  // The prerelease part is split at its dots, and a numeric piece stays text: beta.1 becomes the
  // strings beta and 1. The channel is still stable here, which the parser allows.
  auto beta = parse_release_manifest(edited(valid_release(), {set("/version", "1.2.3-beta.1")}));
  EXPECT_EQ(beta->version.pre, (std::vector<std::string>{"beta", "1"}));
}

// The parser returns a single issue, so a row with two faults passes only if the earlier check is
// the one that reports.
TEST(ReleaseManifest, ReportsTheFirstBrokenRule) {
  // 65 is one above the limit. The entries are copies of a valid artifact, so the count is the
  // only rule the list breaks.
  Json many = Json::array();
  for (int i = 0; i < 65; ++i) many.push_back(valid_release()["artifacts"][0]);
  const std::string sha_message = "sha256 must be 64 lowercase hexadecimal characters";
  const std::string min_os_message = "min_os must be 1-4 dot-separated numbers";
  // Of the right length and all hexadecimal, so only the lowercase rule can reject it.
  const std::string upper_digest =
      "9F86D081884C7D659A2FEAA0C55AD015A3BF4F1B2B0B822CD15D6C15B0F00A08";
  // A row holds the edits, the code, the pointer and the message. The first removes channel and
  // spoils version: the missing key wins, since keys are checked before values. With linux and x86
  // together os is reported, as it is read before arch. A null install_method is an unknown method
  // and null notes are not a string, so a null never passes for an absent member. 2026-02-31 has
  // the right shape but no such day exists, so the timestamp check must know the calendar.
  const IssueCase cases[] = {
      {{remove("/channel"), set("/version", "bad")},
       Code::missing_field,
       "/channel",
       "missing required field \"channel\""},
      {{set("/nightly", true)}, Code::unknown_field, "/nightly", "unknown field \"nightly\""},
      {{set("/product_id", "Aurora")},
       Code::invalid_value,
       "/product_id",
       "product_id must be 1-64 lowercase letters, digits or inner hyphens"},
      {{set("/product_id", 7)}, Code::invalid_value, "/product_id", "must be a string"},
      {{set("/version", "1.2")}, Code::invalid_value, "/version", semver_message("1.2")},
      {{set("/version", "1.2.3+build.5")},
       Code::invalid_value,
       "/version",
       "build metadata (`+...`) is not allowed"},
      {{set("/version", 1)}, Code::invalid_value, "/version", "must be a string"},
      {{set("/channel", "Beta")}, Code::invalid_value, "/channel", "unsupported channel \"Beta\""},
      {{set("/channel", "nightly")},
       Code::invalid_value,
       "/channel",
       "unsupported channel \"nightly\""},
      {{set("/published_at", "2026-10-21T09:00:00+02:00")},
       Code::invalid_value,
       "/published_at",
       "published_at must be an RFC 3339 UTC timestamp ending in Z"},
      {{set("/published_at", "2026-10-21 09:00:00Z")},
       Code::invalid_value,
       "/published_at",
       "published_at must be an RFC 3339 UTC timestamp ending in Z"},
      {{set("/published_at", "2026-13-01T00:00:00Z")},
       Code::invalid_value,
       "/published_at",
       "published_at must be an RFC 3339 UTC timestamp ending in Z"},
      {{set("/published_at", "2026-02-31T00:00:00Z")},
       Code::invalid_value,
       "/published_at",
       "published_at must be an RFC 3339 UTC timestamp ending in Z"},
      {{set("/notes", nullptr)}, Code::invalid_value, "/notes", "must be a string"},
      {{set("/notes", "see <a href>")},
       Code::unsafe_markup,
       "/notes",
       "HTML is not allowed: '<' cannot be followed by a letter, '/', '!' or '?'"},
      {{set("/artifacts", Json::object())}, Code::invalid_value, "/artifacts", "must be an array"},
      {{set("/artifacts", Json::array())},
       Code::invalid_value,
       "/artifacts",
       "must contain between 1 and 64 artifacts"},
      {{set("/artifacts", many)},
       Code::invalid_value,
       "/artifacts",
       "must contain between 1 and 64 artifacts"},
      {{set("/artifacts/1", "zip")}, Code::invalid_value, "/artifacts/1", "must be an object"},
      {{remove("/artifacts/0/install_method")},
       Code::missing_field,
       "/artifacts/0/install_method",
       "missing required field \"install_method\""},
      {{set("/artifacts/0/arch", "x86")},
       Code::invalid_value,
       "/artifacts/0/arch",
       "unsupported arch \"x86\""},
      {{set("/artifacts/0/os", "linux"), set("/artifacts/0/arch", "x86")},
       Code::invalid_value,
       "/artifacts/0/os",
       "unsupported os \"linux\""},
      {{set("/artifacts/0/format", 3)},
       Code::invalid_value,
       "/artifacts/0/format",
       "unsupported format 3"},
      {{set("/artifacts/0/install_method", "manual")},
       Code::unknown_install_method,
       "/artifacts/0/install_method",
       "unknown install_method \"manual\"; only methods implemented in the client are allowed"},
      {{set("/artifacts/0/install_method", nullptr)},
       Code::unknown_install_method,
       "/artifacts/0/install_method",
       "unknown install_method null; only methods implemented in the client are allowed"},
      {{set("/artifacts/0/size_bytes", 0)},
       Code::invalid_value,
       "/artifacts/0/size_bytes",
       "must be an integer between 1 and 9007199254740991"},
      {{set("/artifacts/0/size_bytes", 9007199254740992)},
       Code::invalid_value,
       "/artifacts/0/size_bytes",
       "must be an integer between 1 and 9007199254740991"},
      {{set("/artifacts/0/sha256", upper_digest)},
       Code::invalid_value,
       "/artifacts/0/sha256",
       sha_message},
      {{set("/artifacts/0/sha256", kReleaseDigest.substr(1))},
       Code::invalid_value,
       "/artifacts/0/sha256",
       sha_message},
      {{set("/artifacts/0/download_reference", "/abs/x.zip")},
       Code::unsafe_reference,
       "/artifacts/0/download_reference",
       "download_reference must be relative '/'-separated segments of [A-Za-z0-9._-] starting "
       "with a letter or digit"},
      {{set("/artifacts/0/min_os", "10.0.0.0.1")},
       Code::invalid_value,
       "/artifacts/0/min_os",
       min_os_message},
      {{set("/artifacts/0/min_os", "11.x")},
       Code::invalid_value,
       "/artifacts/0/min_os",
       min_os_message},
      {{set("/artifacts/0/min_os", 11)},
       Code::invalid_value,
       "/artifacts/0/min_os",
       min_os_message},
      // The architecture rule runs after every member of the artifact passed.
      {{set("/artifacts/0/arch", "universal")},
       Code::invalid_value,
       "/artifacts/0/os",
       "arch \"universal\" requires os \"macos\""},
      {{set("/artifacts/0/arch", "universal"), set("/artifacts/0/min_os", "x")},
       Code::invalid_value,
       "/artifacts/0/min_os",
       min_os_message},
      // The first bad artifact ends the read.
      {{set("/artifacts/0/size_bytes", 0), set("/artifacts/1/os", "beos")},
       Code::invalid_value,
       "/artifacts/0/size_bytes",
       "must be an integer between 1 and 9007199254740991"},
  };
  // The parser is passed as a function, together with the document that the pointers in the rows
  // refer to; a change to valid_release can therefore alter what a row tests.
  test_support::expect_issues(parse_release_manifest, valid_release(), cases);
}

}  // namespace
}  // namespace harventa::core
