/*
 * Checks the version rules as tables of texts, each run through the parser and compared with the
 * expected value, error kind or order. Strict semantic versions must survive parsing and
 * formatting unchanged, while refused texts report one error kind chosen by a fixed priority. The
 * ordering tests build their operands with the same parsers, so each text they use must itself be
 * parseable. Dotted OS versions follow looser rules of their own, with one to four parts.
 */
#include "harventa/core/version.hpp"

#include <gtest/gtest.h>

#include <string>

namespace harventa::core {
namespace {

using Kind = VersionError::Kind;

TEST(ParseStrictSemver, ReadsVersionsAndWritesThemBackUnchanged) {
  // The limit of 999999999 also holds for a numeric pre-release identifier, but x1000000000
  // contains a letter and so is not a number. For the same reason 00a may start with zeros.
  for (const char* text :
       {"1.2.3", "0.0.0", "999999999.0.0", "1.0.0-beta.999999999", "1.0.0-x1000000000",
        "1.0.0-0.3.7", "1.0.0-x-y.--.0a", "1.0.0-alpha.00a"}) {
    auto version = parse_strict_semver(text);
    // The message is evaluated only on failure, so error() is not called on a version that parsed.
    ASSERT_TRUE(version.has_value()) << text << ": " << describe_version_error(version.error());
    EXPECT_EQ(format_semver(*version), text);
  }
  auto version = parse_strict_semver("12.34.56-rc.1");
  ASSERT_TRUE(version.has_value());
  // Pre-release identifiers are kept as text, even the numeric "1".
  EXPECT_EQ(*version, (SemanticVersion{12, 34, 56, {"rc", "1"}}));
}

TEST(ParseStrictSemver, RefusesTextsWithTheFirstRuleTheyBreak) {
  struct Case {
    std::string text;
    Kind kind;
  };
  // Length is judged first, then syntax, then build metadata or component size. So 1.2+x is
  // Invalid despite its plus sign. 18446744073709551616 is 2^64 and Invalid, while one less is
  // ComponentTooLarge. "1.0.0+" has 6 characters: 58 more make the permitted 64, 59 more make 65.
  const Case cases[] = {
      {"1.2", Kind::Invalid},
      {"1.2.3.4", Kind::Invalid},
      {"v1.2.3", Kind::Invalid},
      {" 1.2.3", Kind::Invalid},
      {"1.2.3 ", Kind::Invalid},
      {"01.2.3", Kind::Invalid},
      {"1.02.3", Kind::Invalid},
      {"1.2.3-", Kind::Invalid},
      {"1.2.3-a..b", Kind::Invalid},
      {"1.2.3-01", Kind::Invalid},
      {"1.2.3-a_b", Kind::Invalid},
      {"1.2.3+", Kind::Invalid},
      {"1.2+x", Kind::Invalid},
      {"", Kind::Invalid},
      {"1.-2.3", Kind::Invalid},
      {"18446744073709551616.0.0", Kind::Invalid},
      {"1.2.3+build.5", Kind::BuildMetadata},
      {"1.2.3-rc.1+001", Kind::BuildMetadata},
      {"1000000000.0.0", Kind::ComponentTooLarge},
      {"0.0.1000000000", Kind::ComponentTooLarge},
      {"18446744073709551615.0.0", Kind::ComponentTooLarge},
      {"1.0.0-beta.1000000000", Kind::ComponentTooLarge},
      {"1.0.0+" + std::string(58, 'b'), Kind::BuildMetadata},
      {"1.0.0+" + std::string(59, 'b'), Kind::TooLong},
      {std::string(65, 'x'), Kind::TooLong},
  };
  for (const Case& c : cases) {
    auto version = parse_strict_semver(c.text);
    ASSERT_FALSE(version.has_value()) << c.text;
    EXPECT_EQ(version.error().kind, c.kind) << c.text;
    // Only Invalid carries a detail; the other kinds must leave it empty.
    EXPECT_EQ(version.error().detail.empty(), c.kind != Kind::Invalid) << c.text;
  }
}

TEST(DescribeVersionError, GivesOneTextPerKind) {
  EXPECT_EQ(describe_version_error({Kind::TooLong, {}}), "version is longer than 64 characters");
  EXPECT_EQ(describe_version_error({Kind::Invalid, "why"}), "not a valid semantic version: why");
  EXPECT_EQ(describe_version_error({Kind::BuildMetadata, {}}),
            "build metadata (`+...`) is not allowed");
  EXPECT_EQ(describe_version_error({Kind::ComponentTooLarge, {}}),
            "a numeric component is larger than 999999999");
  // The byte offset counts from 0 and points at the leading zero itself.
  EXPECT_EQ(describe_version_error(parse_strict_semver("01.2.3").error()),
            "not a valid semantic version: the major number has a leading zero at byte 0");
}

TEST(CompareSemver, FollowsPrecedenceOrder) {
  // Strictly ascending, so a new entry must go at its exact place. Numeric identifiers compare by
  // value (2 before 11) and sort below alphanumeric ones, which compare in ASCII order (A before
  // a). A longer identifier list follows its own prefix, and a release follows its pre-releases.
  const char* ordered[] = {"0.9.99",     "1.0.0-alpha",  "1.0.0-alpha.1", "1.0.0-alpha.beta",
                           "1.0.0-beta", "1.0.0-beta.2", "1.0.0-beta.11", "1.0.0-rc.1",
                           "1.0.0",      "1.0.1",        "1.2.0",         "1.10.0",
                           "2.0.0-0",    "2.0.0-9",      "2.0.0-10",      "2.0.0-A",
                           "2.0.0-a",    "2.0.0",        "10.0.0"};
  for (std::size_t i = 0; i < std::size(ordered); ++i) {
    for (std::size_t j = 0; j < std::size(ordered); ++j) {
      const auto a = parse_strict_semver(ordered[i]).value();
      const auto b = parse_strict_semver(ordered[j]).value();
      // The index order is the expected result, which covers both directions of each pair and
      // equality where i == j.
      EXPECT_EQ(compare_semver(a, b), i <=> j) << ordered[i] << " vs " << ordered[j];
    }
  }
}

TEST(ParseDottedVersion, ReadsOneToFourSmallNumbers) {
  struct Case {
    const char* text;
    std::array<std::uint32_t, 4> parts;
  };
  // Absent parts become 0, and a part may have up to six digits: 999999 passes, 1234567 below does
  // not.
  for (const Case& c :
       {Case{"0", {0, 0, 0, 0}}, Case{"10.0.26100", {10, 0, 26100, 0}}, Case{"14.5", {14, 5, 0, 0}},
        Case{"1.2.3.4", {1, 2, 3, 4}}, Case{"999999.0", {999999, 0, 0, 0}}}) {
    auto version = parse_dotted_version(c.text);
    ASSERT_TRUE(version.has_value()) << c.text;
    // The text stays as written, without the filled-in zeros.
    EXPECT_EQ(version->text, c.text);
    EXPECT_EQ(version->parts, c.parts) << c.text;
  }
  for (const char* text : {"", "1.", ".1", "1..2", "1.2.3.4.5", "01", "1234567", "+1", "1.a", " 1",
                           "1 ", "-1", "1.00"}) {
    EXPECT_FALSE(parse_dotted_version(text).has_value()) << text;
  }
}

TEST(CompareOsVersions, ComparesPartsAndIgnoresTheText) {
  auto v = [](const char* text) { return parse_dotted_version(text).value(); };
  EXPECT_EQ(compare_os_versions(v("10"), v("10.0.0.0")), std::strong_ordering::equal);
  EXPECT_EQ(compare_os_versions(v("10.0"), v("10")), std::strong_ordering::equal);
  // As text 19045 would sort before 9200; as numbers it is greater.
  EXPECT_EQ(compare_os_versions(v("10.0.19045"), v("10.0.9200")), std::strong_ordering::greater);
  // A minimum of 13 is met by 13.0 and 14.5, not by 12.7.
  EXPECT_TRUE(compare_os_versions(v("13"), v("13.0")) <= 0);
  EXPECT_TRUE(compare_os_versions(v("13"), v("14.5")) <= 0);
  EXPECT_FALSE(compare_os_versions(v("13"), v("12.7")) <= 0);
}

}  // namespace
}  // namespace harventa::core
