/*
 * Pins down how JSON is written and how the two readers treat repeated keys, skipped keys, deep
 * nesting and broken input. Most tests compare a read document with one built or parsed
 * separately; refusals are checked by their message where the wording matters. The nested helper
 * supplies documents of an exact depth for the limit tests.
 */
#include "harventa/core/json.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace harventa::core {
namespace {

TEST(WriteJson, KeepsInsertionOrderAndReplacesBrokenUtf8) {
  Json value = Json::object();
  value["zeta"] = 1;
  // The byte 0xFF cannot occur in UTF-8, so the writer puts U+FFFD (EF BF BD) in its place. The
  // literal is split because "\xffb" would be read as one longer hex escape.
  value["alpha"] = std::string(
      "a\xff"
      "b");
  EXPECT_EQ(write_json(value),
            "{\"zeta\":1,\"alpha\":\"a\xEF\xBF\xBD"
            "b\"}");
  EXPECT_EQ(write_json_pretty(Json{{"k", nullptr}}), "{\n  \"k\": null\n}");
}

TEST(ReadJsonStrict, AcceptsDocumentsAndRejectsDuplicatesAndGarbage) {
  // The key "a" occurs four times here, but each time in a different object, so nothing repeats.
  EXPECT_TRUE(read_json_strict(" {\"a\":{\"a\":1},\"b\":[{\"a\":1},{\"a\":2}]} \n").has_value());
  struct Case {
    const char* text;
    const char* expected_error_part;
  };
  for (const Case& bad :
       {Case{"{\"a\":1,\"a\":2}", "duplicate key \"a\""},
        Case{"{\"\":0,\"\":0}", "duplicate key \"\""},
        Case{"\xEF\xBB\xBF{}", "byte-order mark before the document"},
        Case{"{\"o\":{\"x\":1,\"x\":1}}", "duplicate key \"x\""}, Case{"{} x", "parse error"},
        Case{"", "parse error"}, Case{"{\"a\":}", "parse error"}}) {
    auto read = read_json_strict(bad.text);
    ASSERT_FALSE(read.has_value()) << bad.text;
    EXPECT_NE(describe_json_error(read.error()).find(bad.expected_error_part), std::string::npos)
        << describe_json_error(read.error());
  }
}

TEST(ReadJsonStrict, LetsTheLaterValueWinWhereAKeyMayRepeat) {
  const RepeatableKey outer_b = [](int depth, std::string_view key) {
    // Depth counts the containers open when the key is read, so a key of the outermost object has
    // depth 1. The "b" inside "a" has depth 2 and is not covered.
    return depth == 1 && key == "b";
  };
  EXPECT_EQ(read_json_strict(R"({"b":1,"a":{"b":1},"b":2})", outer_b),
            Json::parse(R"({"b":2,"a":{"b":1}})"));
  for (const char* refused : {R"({"a":1,"a":2})", R"({"o":{"b":1,"b":2}})", "\xEF\xBB\xBF{}"}) {
    EXPECT_FALSE(read_json_strict(refused, outer_b)) << refused;
  }
}

// Nesting `levels` deep, alternating arrays and objects.
std::string nested(int levels) {
  std::string open;
  std::string close;
  for (int level = 0; level < levels; ++level) {
    open += level % 2 == 0 ? "[" : "{\"k\":";
    // Closing brackets go in at the front, so they mirror the opening ones: three levels give
    // [{"k":[0]}].
    close.insert(0, level % 2 == 0 ? "]" : "}");
  }
  return open + "0" + close;
}

TEST(ReadJsonStrict, RefusesNestingDeeperThanTheLimit) {
  EXPECT_TRUE(read_json_strict(nested(kMaxJsonDepth)).has_value());
  // Far below any size limit, deep enough to exhaust the stack of a recursive copy.
  for (int levels : {kMaxJsonDepth + 1, 65'546}) {
    auto read = read_json_strict(nested(levels));
    ASSERT_FALSE(read.has_value()) << levels;
    EXPECT_EQ(describe_json_error(read.error()), "nesting deeper than 64 levels");
  }
}

TEST(ReadJsonStrict, LeavesOutSkippedKeysWithTheirValuesHoweverDeep) {
  const SkippedKey inner_x = [](int depth, std::string_view key) {
    return depth == 2 && key == "x";
  };
  // The deep value passes because containers inside a skipped value are counted but never built or
  // held against the limit. The repeated "a" in the second "x" goes unnoticed for the same reason.
  // The "x" in "z" also has depth 2, which leaves "z" empty.
  EXPECT_EQ(read_json_strict(
                R"({"o":{"x":)" + nested(65'546) + R"(,"y":[1],"x":{"a":1,"a":2}},"z":{"x":1}})",
                {}, inner_x),
            Json::parse(R"({"o":{"y":[1]},"z":{}})"));
  // Outside the skipped values the rules hold.
  for (const std::string& refused :
       {std::string(R"({"o":{"x":1,"y":1,"y":2}})"), std::string(R"({"o":{"x":[]},"o":2})"),
        R"({"x":)" + nested(kMaxJsonDepth) + "}"}) {
    // In the last text "x" has depth 1 and is kept, so its 64 levels plus the outer object make
    // 65.
    EXPECT_FALSE(read_json_strict(refused, {}, inner_x)) << refused;
  }
}

TEST(ReadJsonStrict, FindsARepeatedKeyAmongManyAndKeepsItsFirstPlaceWhereItMayRepeat) {
  std::string members;
  Json expected = Json::object();
  for (int i = 0; i < 5'000; ++i) {
    members += "\"k" + std::to_string(i) + "\":[" + std::to_string(i) + "],";
    expected["k" + std::to_string(i)] = Json::array({i});
  }
  const std::string text = "{\"o\":{" + members + "\"k1234\":{\"k1234\":0}},\"k1234\":1}";
  EXPECT_EQ(describe_json_error(read_json_strict(text).error()), "duplicate key \"k1234\"");
  // Assigning to a key that is already there keeps its position, so the later value is expected in
  // the first one's place.
  expected["k1234"] = Json{{"k1234", 0}};
  EXPECT_EQ(read_json_message(text), (Json{{"o", expected}, {"k1234", 1}}));
}

TEST(ReadJsonMessage, KeepsTheLastValueOfARepeatedKeyAndRefusesWhatStrictReadingRefuses) {
  EXPECT_EQ(read_json_message("{\"a\":1,\"b\":2,\"a\":[3]}"), Json::parse("{\"a\":[3],\"b\":2}"));
  // The later value replaces the earlier one whole; nothing of the first object is merged in.
  EXPECT_EQ(read_json_message("{\"o\":{\"x\":{\"y\":1},\"x\":null}}"),
            Json::parse("{\"o\":{\"x\":null}}"));
  EXPECT_TRUE(read_json_message(nested(kMaxJsonDepth)).has_value());
  EXPECT_EQ(describe_json_error(read_json_message(nested(kMaxJsonDepth + 1)).error()),
            "nesting deeper than 64 levels");
  EXPECT_NE(describe_json_error(read_json_message("{} x").error()).find("parse error"),
            std::string::npos);
  EXPECT_EQ(describe_json_error(read_json_message("\xEF\xBB\xBF{}").error()),
            "byte-order mark before the document");
}

}  // namespace
}  // namespace harventa::core
