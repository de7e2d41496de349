/*
 * Feeds hand-built JSON to the record readers and compares the authorize request with its exact
 * text. Small helpers wrap a varying fragment in an otherwise valid document, so that a case shows
 * the rule it breaks. Where the message matters, it is compared through describe_record_error.
 */
#include "harventa/cloud/library_records.hpp"

#include <gtest/gtest.h>

namespace harventa::cloud {
namespace {

// Carries no email key, which the reader accepts and reports as an empty email.
const std::string kAccount =
    R"({"id":"0f8fad5b-d9cb-469f-a165-70867728950e","email_verified":false})";

// The argument is the complete JSON array, brackets included.
std::string library_with(const std::string& items) {
  return R"({"schema_version":1,"account":)" + kAccount + R"(,"items":)" + items +
         R"(,"checked_at":"2026-10-23T12:00:00Z"})";
}

// The extra text lands between two commas, so it needs none at its ends, and it has to supply
// "state" because the rest of the item does not.
std::string item(const std::string& id, const std::string& extra = R"("state":"active")") {
  return R"({"product_id":")" + id + R"(","site_product_slug":"slug",)" + extra +
         R"(,"source":"free_claim","held":false})";
}

TEST(LibraryRecord, ReadsItemsAndTheAccount) {
  // The three items cover granted_at left out, null and set. The second id also shows that hyphens
  // may be doubled inside an identifier.
  auto library = read_me_library(library_with(
      "[" + item("a") + "," + item("a-b--c9", R"("state":"revoked","granted_at":null)") + "," +
      item("x", R"("state":"refunded","granted_at":"2026-10-23T12:00:00Z")") + "]"));
  ASSERT_TRUE(library) << describe_record_error(library.error());
  ASSERT_EQ(library->items.size(), 3u);
  EXPECT_FALSE(library->account.email);
  EXPECT_EQ(library->items[1].state, LibraryItemState::revoked);
  EXPECT_EQ(library->items[0].source, LibraryItemSource::free_claim);
  EXPECT_FALSE(library->items[1].granted_at);
  EXPECT_EQ(library->items[2].granted_at, "2026-10-23T12:00:00Z");
  EXPECT_TRUE(read_me_library(library_with("[]")));
}

TEST(LibraryRecord, RefusesBrokenAnswers) {
  // In order: no items key, ids with a leading hyphen, a trailing hyphen, a capital and 65
  // characters, a state in the wrong case, an unknown key, a granted_at that is no timestamp, and
  // schema version 2.
  const std::string cases[] = {
      R"({"schema_version":1,"account":)" + kAccount + R"(,"checked_at":"2026-10-23T12:00:00Z"})",
      library_with("[" + item("-a") + "]"),
      library_with("[" + item("a-") + "]"),
      library_with("[" + item("Ab") + "]"),
      library_with("[" + item(std::string(65, 'a')) + "]"),
      library_with("[" + item("a", R"("state":"Active")") + "]"),
      library_with("[" + item("a", R"("state":"active","extra":1)") + "]"),
      library_with("[" + item("a", R"("state":"active","granted_at":"yesterday")") + "]"),
      R"({"schema_version":2,"account":)" + kAccount +
          R"(,"items":[],"checked_at":"2026-10-23T12:00:00Z"})",
  };
  for (const std::string& body : cases) EXPECT_FALSE(read_me_library(body)) << body;
  // The product id is valid here, so the product_id message can only come from the slug.
  auto bad_slug = read_me_library(library_with(
      R"([{"product_id":"a","site_product_slug":"B","state":"active","source":"pass","held":true}])"));
  ASSERT_FALSE(bad_slug);
  EXPECT_EQ(describe_record_error(bad_slug.error()), "invalid product_id");
  EXPECT_EQ(read_me_library(
                library_with("[" + item("a", R"("state":"active","source":"free-claim")") + "]"))
                .has_value(),
            false);
}

// The fields follow a comma and must bring file_name, size_bytes and sha256. max_requests is 0,
// which the reader accepts.
std::string grant_with(const std::string& fields) {
  return R"({"schema_version":1,"grant":")" + std::string(43, 'G') +
         R"(","expires_at":"2026-10-23T12:00:00Z","max_requests":0,"signed":false,)" + fields + "}";
}

const std::string kSha = std::string(64, 'a');

TEST(DownloadGrantRecord, ReadsAndChecksEveryRule) {
  auto grant = read_download_grant(
      grant_with(R"("file_name":"My Plug-in 1.2.exe","size_bytes":1,"sha256":")" + kSha + "\""));
  ASSERT_TRUE(grant) << describe_record_error(grant.error());
  EXPECT_FALSE(grant->account);
  EXPECT_EQ(grant->size_bytes, 1u);

  // 255 two-byte characters make 510 bytes, which shows that the limit counts characters. The null
  // account in this body is accepted too.
  std::string multibyte;
  for (int i = 0; i < 255; ++i) multibyte += "é";
  EXPECT_TRUE(read_download_grant(grant_with(R"("account":null,"file_name":")" + multibyte +
                                             R"(","size_bytes":1,"sha256":")" + kSha + "\"")));

  struct Case {
    std::string body;
    std::string error;
  };
  // Starts with the quote that closes the file name, so each fragment placed before it leaves its
  // string open.
  const std::string tail = R"(","size_bytes":1,"sha256":")" + kSha + "\"";
  // The first name has 256 characters and the second none. The raw strings hold JSON escapes, so
  // the reader sees a real tab and a single backslash. The digests fail by having 63 digits, and
  // by a capital A among the right number of digits; the grant is one character short of 43.
  const Case cases[] = {
      {grant_with(R"("file_name":")" + multibyte + "é" + tail), "invalid file name"},
      {grant_with(R"("file_name":")" + tail), "invalid file name"},
      {grant_with(R"("file_name":"a\tb)" + tail), "invalid file name"},
      {grant_with(R"("file_name":"a/b)" + tail), "invalid file name"},
      {grant_with(R"("file_name":"a\\b)" + tail), "invalid file name"},
      {grant_with(R"("file_name":"f","size_bytes":1,"sha256":")" + std::string(63, 'a') + "\""),
       "invalid sha256"},
      {grant_with(R"("file_name":"f","size_bytes":1,"sha256":"A)" + std::string(63, 'a') + "\""),
       "invalid sha256"},
      {R"({"schema_version":1,"grant":")" + std::string(42, 'G') +
           R"(","expires_at":"2026-10-23T12:00:00Z","max_requests":0,"signed":false,"file_name":"f)" +
           tail + "}",
       "invalid download grant"},
      {grant_with(R"("file_name":"f","size_bytes":0,"sha256":")" + kSha + "\""), ""},
      {grant_with(R"("file_name":"f","size_bytes":1,"sha256":")" + kSha + R"(","x":1)"), ""},
  };
  for (const Case& c : cases) {
    auto read = read_download_grant(c.body);
    ASSERT_FALSE(read) << c.body;
    // An empty expected error means that only the refusal is checked, not its wording.
    if (!c.error.empty()) {
      EXPECT_EQ(describe_record_error(read.error()), c.error) << c.body;
    }
  }
  // Leaves out "signed", which unlike "account" has no default.
  EXPECT_FALSE(read_download_grant(R"({"schema_version":1,"grant":")" + std::string(43, 'G') +
                                   R"(","expires_at":"2026-10-23T12:00:00Z","max_requests":0,)"
                                   R"("file_name":"f)" +
                                   tail + "}"));
  // The values just outside the range: one below 0 and one above the largest 32-bit number,
  // 4294967295. They are spliced in unquoted, as JSON numbers.
  for (const char* max : {"-1", "4294967296"}) {
    EXPECT_FALSE(read_download_grant(R"({"schema_version":1,"grant":")" + std::string(43, 'G') +
                                     R"(","expires_at":"2026-10-23T12:00:00Z","max_requests":)" +
                                     max + R"(,"signed":true,"file_name":"f)" + tail + "}"));
  }
}

// Comparing the whole text fixes the key order and the absence of spaces as well as the values.
TEST(DownloadAuthorizeRequestRecord, WritesFourKeysCompactly) {
  EXPECT_EQ(
      write_download_authorize_request({"comp-1", "1.2.0", core::Os::windows, core::Arch::x64}),
      R"({"product_id":"comp-1","version":"1.2.0","os":"windows","arch":"x64"})");
}

}  // namespace
}  // namespace harventa::cloud
