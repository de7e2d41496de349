/*
 * Checks the snapshot and cache file readers and the cache file writer against literal JSON text.
 * Two small builders assemble the documents, so that each case varies one part of an otherwise
 * valid snapshot. The tests cover accepted values, refusals for a single broken rule, and a write
 * that must match byte for byte.
 */
#include "harventa/cloud/snapshot_records.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

namespace harventa::cloud {
namespace {

// The arguments are pasted in as raw JSON, which lets a case pass "1.0" or a list with an unknown
// key. `extra` goes in before the closing brace and so has to start with its own comma.
std::string snapshot_text(std::string_view schema_version = "1", std::string_view revision = "3",
                          std::string_view releases = "[]", std::string_view extra = "") {
  return R"({"schema_version":)" + std::string(schema_version) +
         R"(,"environment":"staging","revision":)" + std::string(revision) +
         R"(,"generated_at":"2026-10-23T12:00:00Z","products":["odd",42,{"k":true}],"releases":)" +
         std::string(releases) + R"(,"announcements":[])" + std::string(extra) + "}";
}

std::string release(std::string_view percent) {
  return R"([{"manifest":{"v":1},"rollout_percent":)" + std::string(percent) + "}]";
}

TEST(Snapshot, ReadsAndLeavesManifestsUntyped) {
  // This revision is 2^64 - 1, the largest unsigned 64-bit value; a detour through a signed or
  // floating-point number would lose it.
  auto snapshot = read_snapshot(snapshot_text("1", "18446744073709551615", release("25")));
  ASSERT_TRUE(snapshot.has_value()) << describe_record_error(snapshot.error());
  EXPECT_EQ(snapshot->revision, 18446744073709551615u);
  EXPECT_EQ(snapshot->environment, ServiceEnvironment::staging);
  ASSERT_EQ(snapshot->products.size(), 3u);
  EXPECT_EQ(*snapshot->products[1], 42);
  ASSERT_EQ(snapshot->releases.size(), 1u);
  EXPECT_EQ(snapshot->releases[0].rollout_percent, 25);
}

TEST(Snapshot, RefusesTheWholeDocumentForOneBrokenRule) {
  struct Case {
    std::string text;
    std::string error;  // empty: the JSON reader's own wording
  };
  // The rollout cases probe both sides of the rule: 0, 50 and 99 fit in a byte but are no
  // permitted step, while 256 does not fit. The last document is refused because it has no
  // announcements.
  const Case cases[] = {
      {snapshot_text("2"), "invalid schema_version"},
      {snapshot_text("1.0"), ""},
      {snapshot_text("1", "0"), "invalid revision"},
      {snapshot_text("1", "3", release("50")), "invalid rollout_percent"},
      {snapshot_text("1", "3", release("0")), "invalid rollout_percent"},
      {snapshot_text("1", "3", release("99")), "invalid rollout_percent"},
      {snapshot_text("1", "3", release("256")), ""},
      {snapshot_text("1", "3", R"([{"manifest":{},"rollout_percent":5,"x":1}])"), ""},
      {snapshot_text("1", "3", "[]", R"(,"extra":1)"), ""},
      {R"({"schema_version":1,"environment":"local","revision":1,)"
       R"("generated_at":"2026-10-23T12:00:00Z","products":[],"releases":[]})",
       ""},
  };
  for (const Case& c : cases) {
    auto snapshot = read_snapshot(c.text);
    ASSERT_FALSE(snapshot.has_value()) << c.text;
    // Cases with an empty error still have to be refused; only their wording goes unchecked.
    if (!c.error.empty()) {
      EXPECT_EQ(describe_record_error(snapshot.error()), c.error);
    }
  }
  for (std::string_view percent : {"5", "25", "100"}) {
    EXPECT_TRUE(read_snapshot(snapshot_text("1", "3", release(percent))));
  }
}

TEST(CacheFile, RoundTripsInCompactForm) {
  // The etag is left out here on purpose: it must read as absent and come back as an explicit
  // null.
  std::string text = R"({"format":1,"api_base":"https://api.example.com","saved_at":"x",)"
                     R"("snapshot":)" +
                     snapshot_text("1", "3", release("25")) + "}";
  auto file = read_cache_file(text);
  ASSERT_TRUE(file.has_value()) << describe_record_error(file.error());
  EXPECT_FALSE(file->etag.has_value());

  std::string written = write_cache_file(*file);
  EXPECT_EQ(written,
            R"({"format":1,"api_base":"https://api.example.com","saved_at":"x","etag":null,)"
            R"("snapshot":{"schema_version":1,"environment":"staging","revision":3,)"
            R"("generated_at":"2026-10-23T12:00:00Z","products":["odd",42,{"k":true}],)"
            R"("releases":[{"manifest":{"v":1},"rollout_percent":25}],"announcements":[]}})");
  // Reading the written text and writing it again must change nothing, which also shows that a
  // null etag is accepted.
  auto again = read_cache_file(written);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(write_cache_file(*again), written);

  // An unknown key is refused beside the snapshot and, in the next check, inside it.
  EXPECT_FALSE(read_cache_file(R"({"format":1,"api_base":"a","saved_at":"x","etag":null,)"
                               R"("extra":1,"snapshot":)" +
                               snapshot_text() + "}"));
  EXPECT_FALSE(read_cache_file(R"({"format":1,"api_base":"a","saved_at":"x","snapshot":)" +
                               snapshot_text("1", "3", "[]", R"(,"x":1)") + "}"));
}

}  // namespace
}  // namespace harventa::cloud
