/*
 * Pins the exact JSON text of the session, library, download, settings and status records. Each
 * test fills a record by position, runs it through to_json and write_json and compares the whole
 * string, so key order, null handling and number formatting are checked together. Many members
 * share a type, so the order of the initializers matters: a swapped pair would still compile and
 * show only in the text, and only where the two values differ.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "harventa/core/account_records.hpp"
#include "harventa/core/download_records.hpp"
#include "harventa/core/settings_records.hpp"
#include "harventa/core/status_records.hpp"

namespace harventa::core {
namespace {

// The state tag decides which keys follow. Only the signed_out and signed_in cases carry
// simulated, expired keeps the display name, and unavailable has nothing but its tag.
TEST(SessionRecord, VariantsWriteTheTagFirstAndOnlyTheirFields) {
  struct Case {
    Session session;
    const char* json;
  };
  const Case cases[] = {
      {SessionSignedOut{true}, R"({"state":"signed_out","simulated":true})"},
      {SessionSignedIn{"Ada", false},
       R"({"state":"signed_in","display_name":"Ada","simulated":false})"},
      {SessionExpired{"Ada"}, R"({"state":"expired","display_name":"Ada"})"},
      {SessionUnavailable{}, R"({"state":"unavailable"})"},
  };
  for (const Case& c : cases) EXPECT_EQ(write_json(to_json(c.session)), c.json);
}

// The same card is used with and without a licence source, so the two items differ only in
// entitlement and license_source, and the missing source shows as null instead of a dropped key.
TEST(LibraryRecords, ItemWithoutLicenceWritesNullSource) {
  ProductCard card;
  card.product_id = "p";
  LibraryPage page{SessionUnavailable{},
                   {{card, EntitlementState::account_unavailable, std::nullopt},
                    {card, EntitlementState::active, EntitlementSource::test_device}},
                   {true, true, "2026-10-23T12:00:00Z", CatalogOrigin::cache}};
  // Card text is produced by to_json here because this test is about the page around it; the
  // layout of a card is pinned in the catalog record tests.
  const std::string card_json = write_json(to_json(card));
  EXPECT_EQ(write_json(to_json(page)),
            R"({"session":{"state":"unavailable"},"items":[{"card":)" + card_json +
                R"(,"entitlement":"account_unavailable","license_source":null},{"card":)" +
                card_json +
                R"(,"entitlement":"active","license_source":"test_device"}],"source":)"
                R"({"synthetic":true,"offline":true,"fetched_at":"2026-10-23T12:00:00Z",)"
                R"("origin":"cache"}})");
}

TEST(DownloadRecords, QueuedAndFailedTasks) {
  // The three zeros are bytes_done, bytes_total and speed, which are written as 0. The two nullopt
  // values are eta_seconds and error, which are written as null, so an unknown remaining time is
  // distinct from zero seconds.
  DownloadTask queued{
      "task-1", "p", "Tape", "1.2.0",      DownloadKind::install, DownloadState::queued,
      0,        0,   0,      std::nullopt, std::nullopt,          true};
  EXPECT_EQ(write_json(to_json(queued)),
            R"({"task_id":"task-1","product_id":"p","title":"Tape","version":"1.2.0",)"
            R"("kind":"install","state":"queued","bytes_done":0,"bytes_total":0,)"
            R"("speed_bytes_per_second":0,"eta_seconds":null,"error":null,"simulated":true})");

  // The numbers sit at the edges of their types: 5000000000 and 4294967296 do not fit in 32 bits,
  // 18446744073709551615 is the largest unsigned 64-bit value, and 4294967295 the largest 32-bit
  // one. A detour through a double would round the 64-bit maximum, since a double holds whole
  // numbers exactly only up to 2^53.
  DownloadTask failed{"pkg-7",
                      "p",
                      "Tape",
                      "2.0.0",
                      DownloadKind::update,
                      DownloadState::failed,
                      5000000000ull,
                      18446744073709551615ull,
                      4294967296ull,
                      4294967295u,
                      DownloadTaskError::verification_failed,
                      false};
  const std::string failed_json =
      R"({"task_id":"pkg-7","product_id":"p","title":"Tape","version":"2.0.0","kind":"update",)"
      R"("state":"failed","bytes_done":5000000000,"bytes_total":18446744073709551615,)"
      R"("speed_bytes_per_second":4294967296,"eta_seconds":4294967295,)"
      R"("error":"verification_failed","simulated":false})";
  EXPECT_EQ(write_json(to_json(failed)), failed_json);
  EXPECT_EQ(write_json(to_json(std::vector<DownloadTask>{failed})), "[" + failed_json + "]");
  EXPECT_EQ(write_json(to_json(std::vector<DownloadTask>{})), "[]");
}

TEST(SettingsRecord, AlwaysWritesLanguageAndReplacesBrokenPathBytes) {
  // The path holds the byte FF, which is not valid UTF-8, between ordinary characters, so the test
  // can see that only that byte is replaced.
  Settings settings{ChannelPreference::beta,
                    true,
                    false,
                    true,
                    10000000u,
                    "C:\\Users\\a\xFF\\downloads",
                    PluginFolder::system,
                    UiLanguage::it,
                    ReduceMotion::off};
  // An ordinary literal is used because a raw one would not turn \xEF\xBF\xBD into bytes. Each
  // backslash of the path is therefore written four times: doubled once for JSON and once more for
  // C++.
  EXPECT_EQ(write_json(to_json(settings)),
            "{\"channel\":\"beta\",\"autostart\":true,\"notifications\":false,"
            "\"auto_download_updates\":true,\"bandwidth_limit_kbps\":10000000,"
            "\"download_dir\":\"C:\\\\Users\\\\a\xEF\xBF\xBD\\\\downloads\","
            "\"plugin_folder\":\"system\",\"language\":\"it\",\"reduce_motion\":\"off\"}");
}

TEST(StatusRecords, EmbeddedCatalogWritesNullsAndAlwaysTheCounters) {
  // The five nullopt values are fetched_at, checked_at, revision, environment and api_base.
  // dropped_items and refreshing are plain values and appear as 0 and false, not null.
  EXPECT_EQ(write_json(to_json(CatalogStatus{CatalogOrigin::embedded, CatalogConnection::offline,
                                             std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                             std::nullopt, 0, false})),
            R"({"origin":"embedded","connection":"offline","fetched_at":null,"checked_at":null,)"
            R"("revision":null,"environment":null,"api_base":null,"dropped_items":0,)"
            R"("refreshing":false})");
  // The reverse of the case above: here origin is the one absent value, and revision and
  // dropped_items hold the largest 64-bit and 32-bit unsigned numbers, which must come out digit
  // for digit.
  EXPECT_EQ(write_json(to_json(CatalogStatus{std::nullopt, CatalogConnection::server_error,
                                             "2026-01-01T00:00:00Z", "2026-01-01T00:05:00Z",
                                             18446744073709551615ull, "staging",
                                             "https://api.example.test", 4294967295u, true})),
            R"({"origin":null,"connection":"server_error","fetched_at":"2026-01-01T00:00:00Z",)"
            R"("checked_at":"2026-01-01T00:05:00Z","revision":18446744073709551615,)"
            R"("environment":"staging","api_base":"https://api.example.test",)"
            R"("dropped_items":4294967295,"refreshing":true})");
}

TEST(StatusRecords, DevStateAppInfoAndOpenResults) {
  // The flags alternate between true and false in declared order, with latency and host between
  // them, so a swap of two neighbouring flags changes the text.
  DevState dev{true,  false,
               5000,  {HostPreset::macos_arm64, Os::macos, HostArch::arm64, "14.1"},
               false, true,
               false, true,
               false, "2026-10-23T12:00:00Z"};
  EXPECT_EQ(write_json(to_json(dev)),
            R"({"offline":true,"server_error":false,"latency_ms":5000,"host":{"preset":)"
            R"("macos_arm64","os":"macos","arch":"arm64","os_version":"14.1"},)"
            R"("large_catalog":false,"empty_account":true,"fail_next_download":false,)"
            R"("fail_next_verification":true,"session_expired":false,)"
            R"("demo_clock":"2026-10-23T12:00:00Z"})");
  EXPECT_EQ(write_json(to_json(AppInfo{"HARVENTA DESKTOP", "1.0.1", "com.harventa.desktop",
                                       BuildChannel::release, false})),
            R"({"product_name":"HARVENTA DESKTOP","version":"1.0.1",)"
            R"("identifier":"com.harventa.desktop","build_channel":"release",)"
            R"("synthetic_data":false})");
  EXPECT_EQ(write_json(to_json(OpenProductResult{"p", true})),
            R"({"product_id":"p","simulated":true})");
  // opened and simulated get different values so that the two cannot be exchanged unnoticed.
  EXPECT_EQ(write_json(to_json(OpenLinkResult{"https://x.test/", false, true})),
            R"({"url":"https://x.test/","opened":false,"simulated":true})");
}

}  // namespace
}  // namespace harventa::core
