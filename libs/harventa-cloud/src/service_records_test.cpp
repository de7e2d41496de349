/*
 * Feeds hand-written JSON to the envelope and health readers and checks which documents pass. Both
 * parts start from a good document and spoil one detail at a time, so a refusal can be traced to
 * that detail. Where the error text is compared too, it proves that the intended check failed and
 * not an earlier one.
 */
#include "harventa/cloud/service_records.hpp"

#include <gtest/gtest.h>

#include <string>

namespace harventa::cloud {
namespace {

// `detail_members` goes inside the error object, `outside` after its closing brace, so an extra
// key can be tried at either level.
std::string envelope(std::string_view detail_members, std::string_view outside = "") {
  return R"({"error":{)" + std::string(detail_members) + "}" + std::string(outside) + "}";
}

constexpr std::string_view kBaseDetail =
    R"("code":"not_found","message":"m","request_id":"abc-def-g")";

TEST(ErrorBody, ReadsTheEnvelope) {
  // Whitespace after the document is allowed; the "x" in the refused list below is not.
  auto body = read_error_body(envelope(kBaseDetail) + " \n");
  ASSERT_TRUE(body.has_value()) << describe_record_error(body.error());
  EXPECT_EQ(body->error.code, ServiceErrorCode::not_found);
  EXPECT_EQ(body->error.request_id, "abc-def-g");
  EXPECT_TRUE(body->error.issues.empty());

  // The offsets are absent, null and the largest 32-bit value: the first two are both accepted as
  // unset, the last must survive without being cut.
  auto with_issues = read_error_body(
      envelope(std::string(kBaseDetail) +
               R"(,"issues":[{"code":"a","pointer":"/x"},{"code":"b","pointer":"","offset":null},)"
               R"({"code":"c","pointer":"/y","offset":4294967295}])"));
  ASSERT_TRUE(with_issues.has_value()) << describe_record_error(with_issues.error());
  ASSERT_EQ(with_issues->error.issues.size(), 3u);
  EXPECT_FALSE(with_issues->error.issues[1].offset.has_value());
  EXPECT_EQ(with_issues->error.issues[2].offset, 4294967295u);
}

TEST(ErrorBody, RefusesBrokenEnvelopes) {
  // Seven characters are one too few and 65 one too many; the other two have a fitting length but
  // a character outside the allowed set.
  const std::string request_id_cases[] = {"abcdefg", std::string(65, 'a'), "abc_defgh",
                                          "abc defgh"};
  for (const std::string& id : request_id_cases) {
    auto body =
        read_error_body(envelope(R"("code":"internal","message":"m","request_id":")" + id + "\""));
    ASSERT_FALSE(body.has_value()) << id;
    EXPECT_EQ(describe_record_error(body.error()), "invalid request_id");
  }
  // The shortest and longest ids allowed, 8 and 64 characters.
  for (const std::string& id : {std::string(8, 'a'), std::string(64, 'Z')}) {
    EXPECT_TRUE(
        read_error_body(envelope(R"("code":"internal","message":"m","request_id":")" + id + "\"")));
  }

  // Among these, the null list fails although leaving the list out is fine, 4294967296 is one
  // above the largest offset, and the second "message" makes a duplicate key.
  const std::string refused[] = {
      envelope(R"("code":"NOT_FOUND","message":"m","request_id":"abc-def-g")"),
      envelope(R"("code":"teapot","message":"m","request_id":"abc-def-g")"),
      envelope(std::string(kBaseDetail) + R"(,"extra":1)"),
      envelope(std::string(kBaseDetail), R"(,"extra":1)"),
      envelope(std::string(kBaseDetail) + R"(,"issues":[{"code":"a","pointer":"","x":1}])"),
      envelope(std::string(kBaseDetail) + R"(,"issues":null)"),
      envelope(std::string(kBaseDetail) + R"(,"issues":[{"code":"a","pointer":"","offset":-1}])"),
      envelope(std::string(kBaseDetail) + R"(,"issues":[{"code":"a","pointer":"","offset":1.5}])"),
      envelope(std::string(kBaseDetail) +
               R"(,"issues":[{"code":"a","pointer":"","offset":4294967296}])"),
      envelope(std::string(kBaseDetail) + R"(,"message":"twice")"),
      envelope(R"("message":"m","request_id":"abc-def-g")"),
      envelope(std::string(kBaseDetail)) + "x",
  };
  for (const std::string& text : refused) EXPECT_FALSE(read_error_body(text)) << text;
}

// The defaults form a valid record, so a test passes only the arguments up to the one it spoils.
std::string health(std::string_view status = "ok", std::string_view api_version = "v1",
                   std::string_view environment = "production",
                   std::string_view time = "2026-10-23T12:00:00Z") {
  return R"({"status":")" + std::string(status) +
         R"(","service":"harventa-desktop-api","api_version":")" + std::string(api_version) +
         R"(","environment":")" + std::string(environment) + R"(","admin_api":"enabled","time":")" +
         std::string(time) + "\"}";
}

TEST(Health, ReadsOnlyTheExactRecord) {
  auto good = read_health(health());
  ASSERT_TRUE(good.has_value()) << describe_record_error(good.error());
  EXPECT_EQ(good->environment, ServiceEnvironment::production);
  EXPECT_EQ(good->time, "2026-10-23T12:00:00Z");
  EXPECT_EQ(core::enum_name(good->environment), "production");

  // A space stands where the "T" belongs. The environment is read before the time, so this message
  // also shows that "local" was accepted.
  auto bad_time = read_health(health("ok", "v1", "local", "2026-10-23 12:00:00Z"));
  ASSERT_FALSE(bad_time.has_value());
  EXPECT_EQ(describe_record_error(bad_time.error()), "invalid timestamp");
  EXPECT_FALSE(read_health(health("OK")));
  EXPECT_FALSE(read_health(health("ok", "v2")));
  EXPECT_FALSE(read_health(health("ok", "v1", "Production")));
  // Every member is valid here, but "admin_api" is left out.
  EXPECT_FALSE(read_health(R"({"status":"ok","service":"harventa-desktop-api","api_version":"v1",)"
                           R"("environment":"local","time":"2026-10-23T12:00:00Z"})"));
}

}  // namespace
}  // namespace harventa::cloud
