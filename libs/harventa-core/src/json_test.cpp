#include "harventa/core/json.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace harventa::core {
namespace {

TEST(WriteJson, KeepsInsertionOrderAndReplacesBrokenUtf8) {
  Json value = Json::object();
  value["zeta"] = 1;
  value["alpha"] = std::string(
      "a\xff"
      "b");
  EXPECT_EQ(write_json(value),
            "{\"zeta\":1,\"alpha\":\"a\xEF\xBF\xBD"
            "b\"}");
  EXPECT_EQ(write_json_pretty(Json{{"k", nullptr}}), "{\n  \"k\": null\n}");
}

TEST(ReadJsonStrict, AcceptsDocumentsAndRejectsDuplicatesAndGarbage) {
  EXPECT_TRUE(read_json_strict(" {\"a\":{\"a\":1},\"b\":[{\"a\":1},{\"a\":2}]} \n").has_value());
  struct Case {
    const char* text;
    const char* expected_error_part;
  };
  for (const Case& bad :
       {Case{"{\"a\":1,\"a\":2}", "duplicate key \"a\""},
        Case{"{\"o\":{\"x\":1,\"x\":1}}", "duplicate key \"x\""}, Case{"{} x", "parse error"},
        Case{"", "parse error"}, Case{"{\"a\":}", "parse error"}}) {
    auto read = read_json_strict(bad.text);
    ASSERT_FALSE(read.has_value()) << bad.text;
    EXPECT_NE(read.error().find(bad.expected_error_part), std::string::npos) << read.error();
  }
}

}  // namespace
}  // namespace harventa::core
