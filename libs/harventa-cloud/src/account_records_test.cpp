/*
 * Pins down which token answers and stored records are accepted, and how failures are worded.
 * Token bodies come from token_json, where one argument at a time is spoiled, or are written out
 * when a key has to be missing or moved. The stored record is tested in both directions, including
 * the exact text it is written as.
 */
#include "harventa/cloud/account_records.hpp"

#include <gtest/gtest.h>

namespace harventa::cloud {
namespace {

// 4 prefix characters and 43 more make the required 47.
const std::string kAccess = "hva_" + std::string(43, 'A');
// Also 47 long, ending in "-", which base64url allows and ordinary base64 does not.
const std::string kRefresh = "hvr_" + std::string(42, 'b') + "-";
const std::string kId = "0f8fad5b-d9cb-469f-a165-70867728950e";

// The expires argument goes in without quotes, so a case can pass any number text, such as "-1" or
// "3600.5". The extra text lands after the account object and has to bring its own leading comma.
std::string token_json(const std::string& access, const std::string& type,
                       const std::string& expires, const std::string& refresh,
                       const std::string& session, const std::string& extra = "") {
  return R"({"access_token":")" + access + R"(","token_type":")" + type + R"(","expires_in":)" +
         expires + R"(,"refresh_token":")" + refresh + R"(","session_id":")" + session +
         R"(","account":{"id":")" + kId + R"(","email":"ada@example.com"})" + extra + "}";
}

TEST(TokenRecord, ReadsAValidAnswerWithKeysInAnyOrder) {
  auto token = read_token(token_json(kAccess, "Bearer", "3600", kRefresh, kId));
  ASSERT_TRUE(token) << describe_record_error(token.error());
  EXPECT_EQ(token->access_token, kAccess);
  EXPECT_EQ(token->expires_in, 3600u);
  EXPECT_EQ(token->account.email, "ada@example.com");

  // Besides the order, this shows that a lifetime of 0 and an email that is no address are
  // accepted.
  const std::string reordered = R"({"account":{"email":"x","id":")" + kId + R"("},"session_id":")" +
                                kId + R"(","refresh_token":")" + kRefresh +
                                R"(","expires_in":0,"token_type":"Bearer",)"
                                R"("access_token":")" +
                                kAccess + R"("})";
  EXPECT_TRUE(read_token(reordered));
}

TEST(TokenRecord, RefusesBrokenFields) {
  // The error text is given where the record's own checks produce it, and left empty where the
  // exact wording does not matter.
  struct Case {
    std::string body;
    std::string error;  // empty: any failure text
  };
  const std::string upper_id = "0F8FAD5B-D9CB-469F-A165-70867728950E";
  // The access tokens here are 46 and 48 characters long, then 47 with a "+" outside the base64url
  // alphabet. An access token in the refresh place has the right length but the wrong prefix. The
  // id without hyphens is padded to 36 characters, so it passes the length check and fails at
  // index 8.
  const Case cases[] = {
      {token_json(kAccess, "bearer", "1", kRefresh, kId), ""},
      {token_json(kAccess.substr(0, 46), "Bearer", "1", kRefresh, kId),
       "invalid desktop access token"},
      {token_json(kAccess + "A", "Bearer", "1", kRefresh, kId), "invalid desktop access token"},
      {token_json("hva_" + std::string(42, 'A') + "+", "Bearer", "1", kRefresh, kId),
       "invalid desktop access token"},
      {token_json(kAccess, "Bearer", "1", kAccess, kId), "invalid desktop refresh token"},
      {token_json(kAccess, "Bearer", "1", kRefresh, upper_id), "invalid account id"},
      {token_json(kAccess, "Bearer", "1", kRefresh, "0f8fad5bd9cb469fa16570867728950e0000"),
       "invalid account id"},
      {token_json(kAccess, "Bearer", "-1", kRefresh, kId), ""},
      {token_json(kAccess, "Bearer", "3600.5", kRefresh, kId), ""},
      {token_json(kAccess, "Bearer", "1", kRefresh, kId, R"(,"scope":"x")"), ""},
      {R"({"access_token":")" + kAccess +
           R"(","token_type":"Bearer","expires_in":1,)"
           R"("refresh_token":")" +
           kRefresh + R"(","account":{"id":")" + kId + R"(","email":"e"}})",
       ""},
      {R"({"access_token":")" + kAccess +
           R"(","token_type":"Bearer","expires_in":1,)"
           R"("refresh_token":")" +
           kRefresh + R"(","session_id":")" + kId + R"(","account":{"id":")" + kId + R"("}})",
       ""},
      {token_json(kAccess, "Bearer", "1", kRefresh, kId) + "x", ""},
  };
  for (const Case& c : cases) {
    auto token = read_token(c.body);
    ASSERT_FALSE(token) << c.body;
    if (!c.error.empty()) {
      EXPECT_EQ(describe_record_error(token.error()), c.error) << c.body;
    }
  }
}

TEST(TokenRecord, FailureTextsNeverQuoteTheAnswer) {
  // The text before the token takes 17 characters, so the cut body still holds 23 characters of
  // it, enough for a careless message to quote.
  const std::string cut = token_json(kAccess, "Bearer", "1", kRefresh, kId).substr(0, 40);
  auto token = read_token(cut);
  ASSERT_FALSE(token);
  EXPECT_EQ(describe_record_error(token.error()).find("hva_"), std::string::npos)
      << describe_record_error(token.error());
  // \q is no JSON escape, so parsing fails inside the token string itself, after the part that
  // must not leak.
  auto broken = read_token(R"({"access_token":"hva_secret)" + std::string(40, 'x') + R"(\q"})");
  ASSERT_FALSE(broken);
  EXPECT_EQ(describe_record_error(broken.error()).find("secret"), std::string::npos)
      << describe_record_error(broken.error());
}

TEST(StoredRecord, SkipsUnknownKeysAndWritesFourKeys) {
  // The unknown key holds a nested array and object, so skipping has to pass over a whole value.
  // The absent email must read the same as the null one below.
  auto stored = read_stored(R"({"v":1,"refresh_token":"r","account_id":"","extra":[1,{"a":2}]})");
  ASSERT_TRUE(stored) << describe_record_error(stored.error());
  EXPECT_EQ(stored->v, 1);
  EXPECT_EQ(stored->account_id, "");
  EXPECT_FALSE(stored->email);
  EXPECT_EQ(write_stored(stored->v, stored->refresh_token, stored->account_id, stored->email),
            R"({"v":1,"refresh_token":"r","account_id":"","email":null})");

  auto with_null = read_stored(R"({"v":2,"refresh_token":"r","account_id":"a","email":null})");
  ASSERT_TRUE(with_null);
  EXPECT_FALSE(with_null->email);
  EXPECT_EQ(write_stored(1, "r\"", "a", std::string("é")),
            "{\"v\":1,\"refresh_token\":\"r\\\"\",\"account_id\":\"a\",\"email\":\"é\"}");
}

TEST(StoredRecord, RefusesBrokenDocuments) {
  // In order: a version above 255, a missing refresh token, a null one, a repeated key, an array
  // in place of the object, and no text at all.
  for (const char* body :
       {R"({"v":256,"refresh_token":"r","account_id":"a"})", R"({"v":1,"account_id":"a"})",
        R"({"v":1,"refresh_token":null,"account_id":"a"})",
        R"({"v":1,"v":1,"refresh_token":"r","account_id":"a"})", "[]", ""}) {
    EXPECT_FALSE(read_stored(body)) << body;
  }
  // Keys the record does not define are skipped, but never read deeper than the limit.
  const std::string deep = R"({"v":1,"refresh_token":"r","account_id":"a","extra":)" +
                           std::string(64, '[') + std::string(64, ']') + "}";
  // The 64 arrays sit inside the outer object, which makes 65 levels, one too many.
  EXPECT_EQ(describe_record_error(read_stored(deep).error()), "nesting deeper than 64 levels");
}

}  // namespace
}  // namespace harventa::cloud
