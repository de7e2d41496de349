/*
 * Pins down the exact issues that the field rules produce, comparing code, pointer and message
 * together. Most tests run a table in which an empty optional stands for success and a filled one
 * holds the expected issue or value. Inputs are mainly JSON text sent through the real parser, so
 * different spellings of one number reach the rules as different JSON number types. Changing the
 * wording of a message or the order of checks will therefore fail these tests.
 */
#include "field_rules.hpp"

#include <gtest/gtest.h>

#include <array>

#include "harventa/core/manifest/identifier.hpp"
#include "harventa/core/manifest/manifest_enums.hpp"

namespace harventa::core {
namespace {

using namespace manifest_rules;
using Code = ManifestIssueCode;

// Throws on malformed JSON, so a typing error in a test input shows up as an exception and not as
// a manifest issue.
Json parse(std::string_view text) { return Json::parse(text); }

// Takes the code first for readable tables, then fills the struct in its own member order:
// pointer, message, code.
ManifestIssue make_issue(Code code, std::string pointer, std::string message) {
  return {std::move(pointer), std::move(message), code};
}

TEST(ManifestIssueText, NamesCodePointerAndMessage) {
  EXPECT_EQ(describe_manifest_issue(
                make_issue(Code::missing_field, "/title", "missing required field \"title\"")),
            "missing_field at \"/title\": missing required field \"title\"");
  // An empty pointer denotes the document root and is still printed as a pair of quotes.
  EXPECT_EQ(describe_manifest_issue(make_issue(Code::invalid_json, "", "x")),
            "invalid_json at \"\": x");
}

// The order of the two escapes matters. Escaping '/' first would turn "a/b~c" into "a~1b~c", and
// the tilde pass would then damage the new escape and give "a~01b~0c".
TEST(ChildPointer, EscapesTildeBeforeSlash) {
  EXPECT_EQ(child_pointer("", "title"), "/title");
  EXPECT_EQ(child_pointer("", "a/b~c"), "/a~1b~0c");
  // The key is a literal tilde followed by 1. Its tilde becomes "~0", giving "~01", so it can't be
  // mistaken for an escaped slash.
  EXPECT_EQ(child_pointer("", "~1"), "/~01");
  // An empty key still adds a slash, which keeps the pointer distinct from that of its parent.
  EXPECT_EQ(child_pointer("/media", ""), "/media/");
  EXPECT_EQ(element_pointer("/media/gallery", 12), "/media/gallery/12");
}

TEST(IsValidIdentifier, AllowsLowercaseDigitsAndInnerHyphens) {
  // The 64 and 65 character entries sit on both sides of the length limit. The last entry is one
  // accented letter in UTF-8, whose two bytes both lie outside ASCII.
  const std::pair<std::string, bool> cases[] = {
      {"a", true},
      {"9", true},
      {"a--b", true},
      {std::string(64, 'x'), true},
      {"", false},
      {"-a", false},
      {"a-", false},
      {"A", false},
      {"a_b", false},
      {"a b", false},
      {std::string(65, 'x'), false},
      {"\xC3\xA9", false},
  };
  for (const auto& [text, valid] : cases) EXPECT_EQ(is_valid_identifier(text), valid) << text;
}

TEST(CheckSchemaVersion, AcceptsOnlyTheNumberOne) {
  // Builds the expected issue from the JSON form of the value. The string entry therefore passes
  // in escaped quotes, while numbers appear bare.
  const auto unsupported = [](std::string shown) {
    return make_issue(Code::unsupported_schema_version, "/schema_version",
                      "unsupported schema_version " + shown + "; this build understands 1");
  };
  // 1.0 and 1e0 are parsed as floats and must still count as one. -0 is parsed as an integer, so
  // the message shows it as 0 without the sign.
  const std::pair<std::string, std::optional<ManifestIssue>> cases[] = {
      {R"({"schema_version": 1})", std::nullopt},
      {R"({"schema_version": 1.0})", std::nullopt},
      {R"({"schema_version": 1e0})", std::nullopt},
      {R"({"schema_version": 2})", unsupported("2")},
      {R"({"schema_version": 0})", unsupported("0")},
      {R"({"schema_version": -1})", unsupported("-1")},
      {R"({"schema_version": -0})", unsupported("0")},
      {R"({"schema_version": 1.5})", unsupported("1.5")},
      {R"({"schema_version": "1"})", unsupported("\"1\"")},
      {R"({"schema_version": null})", unsupported("null")},
      {R"({"schema_version": [1]})", unsupported("[1]")},
      {R"({"other": 1})", make_issue(Code::missing_field, "/schema_version",
                                     "missing required field \"schema_version\"")},
      {R"([1])", make_issue(Code::invalid_value, "", "the manifest must be a JSON object")},
      {R"("text")", make_issue(Code::invalid_value, "", "the manifest must be a JSON object")},
      {R"(null)", make_issue(Code::invalid_value, "", "the manifest must be a JSON object")},
  };
  for (const auto& [text, expected] : cases) {
    auto result = check_schema_version(parse(text));
    // Success is mapped to an empty optional, so one comparison covers both outcomes and a
    // mismatch prints the input.
    EXPECT_EQ(result ? std::nullopt : std::optional(result.error()), expected) << text;
  }
}

TEST(RequireObject, ReportsMissingKeysBeforeTheFirstUnknownKeyInByteOrder) {
  constexpr std::array<std::string_view, 3> allowed = {"a", "b", "c"};
  // Listed as b before a on purpose: with both missing, the expected issue names b, which proves
  // that the list's order decides and not the alphabet.
  constexpr std::array<std::string_view, 2> required = {"b", "a"};
  // The entry with "zeta" but no "a" shows that a missing key wins over an unknown one. In the
  // entry with "Z" and an accented letter, Z is reported because its byte 0x5A sorts before 0xC3,
  // the first UTF-8 byte of the other key.
  const std::pair<std::string, std::optional<ManifestIssue>> cases[] = {
      {R"({"a": 1, "b": 2})", std::nullopt},
      {R"({"c": 1})", make_issue(Code::missing_field, "/o/b", "missing required field \"b\"")},
      {R"({"b": 1, "zeta": 1})",
       make_issue(Code::missing_field, "/o/a", "missing required field \"a\"")},
      {R"({"a": 1, "b": 2, "zeta": 0, "alpha": 0})",
       make_issue(Code::unknown_field, "/o/alpha", "unknown field \"alpha\"")},
      {R"({"a": 1, "b": 2, "a/b": 0})",
       make_issue(Code::unknown_field, "/o/a~1b", "unknown field \"a/b\"")},
      {R"({"a": 1, "b": 2, "\u00e9": 0, "Z": 0})",
       make_issue(Code::unknown_field, "/o/Z", "unknown field \"Z\"")},
      {R"([])", make_issue(Code::invalid_value, "/o", "must be an object")},
  };
  for (const auto& [text, expected] : cases) {
    auto result = require_object(parse(text), "/o", allowed, required);
    EXPECT_EQ(result ? std::nullopt : std::optional(result.error()), expected) << text;
  }
}

TEST(RequireInteger, AcceptsWholeNumbersWithinTheRange) {
  const std::string range_message = "must be an integer between 0 and 100";
  // Covers both ends of the range, whole numbers written as floats, and both forms of negative
  // zero. -0.5 fails on its fraction, and true isn't treated as 1.
  const std::pair<std::string, std::optional<std::uint64_t>> cases[] = {
      {"0", 0},       {"100", 100},  {"100.0", 100}, {"1e2", 100}, {"-0", 0},
      {"-0.0", 0},    {"100.5", {}}, {"-0.5", {}},   {"101", {}},  {"-1", {}},
      {"\"50\"", {}}, {"null", {}},  {"true", {}},
  };
  for (const auto& [text, expected] : cases) {
    auto result = require_integer(parse(R"({"n": )" + text + "}"), "", "n", 0, 100);
    if (expected) {
      EXPECT_EQ(result, *expected) << text;
    } else {
      // The same message is expected for wrong types, fractions and values out of range.
      EXPECT_EQ(result.error(), make_issue(Code::invalid_value, "/n", range_message)) << text;
    }
  }
  // Members a and b are the largest accepted float value, written once as an integer and once as a
  // float. Member c is a float one higher, and d is the largest unsigned 64-bit integer.
  auto big = parse(R"({"a": 9007199254740991, "b": 9007199254740991.0, "c": 9007199254740992.0,
                      "d": 18446744073709551615, "e": 1e300})");
  constexpr std::uint64_t max = kMaxSafeInteger;
  EXPECT_EQ(require_integer(big, "", "a", 1, max), max);
  EXPECT_EQ(require_integer(big, "", "b", 1, max), max);
  // The maximum passed here would admit the number, so the refusal must come from the float limit
  // inside integer_value.
  EXPECT_FALSE(require_integer(big, "", "c", 1, UINT64_MAX));
  // Passes because integers are read as unsigned and never go through a double or a signed type.
  EXPECT_EQ(require_integer(big, "", "d", 1, UINT64_MAX), UINT64_MAX);
  // A whole number far beyond 64 bits, which has to be refused before the cast to an integer.
  EXPECT_FALSE(require_integer(big, "", "e", 1, UINT64_MAX));
  EXPECT_EQ(require_integer(big, "", "f", 1, 2).error(),
            make_issue(Code::missing_field, "/f", "missing required field \"f\""));
}

// One object holds a wrong value for each rule. "opt" is present but null, which separates
// "absent" from "null" for the optional rules.
TEST(FieldRules, ReportTypeAndCountProblemsAtTheMember) {
  auto object = parse(R"({"s": 1, "b": "true", "arr": {}, "few": [], "opt": null,
                          "slash/key": 5, "kind": "Plugin", "num": 7.5})");
  EXPECT_EQ(require_string(object, "/x", "s").error(),
            make_issue(Code::invalid_value, "/x/s", "must be a string"));
  EXPECT_EQ(require_bool(object, "", "b").error(),
            make_issue(Code::invalid_value, "/b", "must be a boolean"));
  EXPECT_EQ(require_array(object, "", "arr", 0, 2).error(),
            make_issue(Code::invalid_value, "/arr", "must be an array"));
  EXPECT_EQ(require_array(object, "", "few", 1, 4).error(),
            make_issue(Code::invalid_value, "/few", "must contain between 1 and 4 items"));
  // A null member isn't treated as absent, so the string check is the one that reports it.
  EXPECT_EQ(optional_timestamp(object, "", "opt").error(),
            make_issue(Code::invalid_value, "/opt", "must be a string"));
  EXPECT_EQ(optional_rich_text(object, "", "opt", 10).error(),
            make_issue(Code::invalid_value, "/opt", "must be a string"));
  // The result holds a success whose optional is empty; an issue here would fail the comparison.
  EXPECT_EQ(optional_timestamp(object, "", "absent"), std::nullopt);
  // The slash inside the key must be escaped in the pointer, or it would read as two levels.
  EXPECT_EQ(require_string(object, "", "slash/key").error(),
            make_issue(Code::invalid_value, "/slash~1key", "must be a string"));
  EXPECT_EQ(require_enum<ProductAccess>(object, "", "kind").error(),
            make_issue(Code::invalid_value, "/kind", "unsupported kind \"Plugin\""));
  // A number gets the same "unsupported" message as an unknown name, with its JSON form in place
  // of the quoted string.
  EXPECT_EQ(require_enum<ProductAccess>(object, "", "num").error(),
            make_issue(Code::invalid_value, "/num", "unsupported num 7.5"));
}

TEST(RequireReference, CountsCharactersAndChecksEverySegment) {
  const std::string length_message = "ref must be 1-512 characters";
  const std::string segment_message =
      "ref must be relative '/'-separated segments of [A-Za-z0-9._-] starting with a letter or "
      "digit";
  std::string two_byte = "\xC3\xA9";
  std::string three_hundred, six_hundred;
  // Each round appends one two-byte character, giving 300 characters in 600 bytes. A limit counted
  // in bytes would report the length for this input, but the expected issue is about its segments.
  for (int i = 0; i < 300; ++i) three_hundred += two_byte;
  // 600 characters are over the limit by either count, so here the length message must come first
  // although the segments are invalid too.
  six_hundred = three_hundred + three_hundred;
  const std::pair<std::string, std::optional<ManifestIssue>> cases[] = {
      {"demo/x/icon.png", std::nullopt},
      {"Media/A_b-c.1/9.webp", std::nullopt},
      {std::string(512, 'a'), std::nullopt},
      {"/demo/x.png", make_issue(Code::unsafe_reference, "/ref", segment_message)},
      {"demo//x.png", make_issue(Code::unsafe_reference, "/ref", segment_message)},
      {"demo/", make_issue(Code::unsafe_reference, "/ref", segment_message)},
      {"demo/../x", make_issue(Code::unsafe_reference, "/ref", segment_message)},
      {".hidden", make_issue(Code::unsafe_reference, "/ref", segment_message)},
      {"demo/x y.png", make_issue(Code::unsafe_reference, "/ref", segment_message)},
      {"demo\\x.png", make_issue(Code::unsafe_reference, "/ref", segment_message)},
      {three_hundred, make_issue(Code::unsafe_reference, "/ref", segment_message)},
      {"", make_issue(Code::invalid_value, "/ref", length_message)},
      {std::string(513, 'a'), make_issue(Code::invalid_value, "/ref", length_message)},
      {six_hundred, make_issue(Code::invalid_value, "/ref", length_message)},
  };
  for (const auto& [text, expected] : cases) {
    // The object is built directly instead of parsed from text, so the backslash and the accented
    // letters need no JSON escaping.
    Json object = {{"ref", text}};
    auto result = require_reference(object, "", "ref");
    EXPECT_EQ(result ? std::nullopt : std::optional(result.error()), expected) << text;
  }
}

TEST(EnsureUnique, ReportsDuplicatesAtTheArray) {
  std::array<std::string, 3> items = {"vst3", "au", "vst3"};
  // The repeat is between the first and the last item, so a check of neighbours alone would miss
  // it.
  EXPECT_EQ(ensure_unique(std::span<const std::string>(items), "/formats").error(),
            make_issue(Code::invalid_value, "/formats", "items must be unique"));
  // The first two items differ, so the same storage passes once the repeated one is cut off.
  EXPECT_TRUE(ensure_unique(std::span<const std::string>(items).first(2), "/formats"));
}

}  // namespace
}  // namespace harventa::core
