/*
 * Tests snapshot validation, the embedded catalogue and the synchronised one, the last against a
 * loopback HTTP service and a cache in a temporary folder. Most service tests call single passes
 * directly, which makes states and request counts exact. The tests with the background thread poll
 * until a state or count appears, and use an interval of an hour where passes must come from wake
 * requests alone.
 */
#include "harventa/cloud/catalog_service.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <thread>

#include "harventa/cloud/testing/catalog_fixtures.hpp"
#include "harventa/cloud/testing/cloud_routes.hpp"
#include "harventa/cloud/testing/test_service.hpp"
#include "harventa/core/rollout.hpp"
#include "testing/temp_folder.hpp"

namespace harventa::cloud {
namespace {

using core::CatalogConnection;
using core::CatalogOrigin;
using namespace std::chrono_literals;

// A body that the reader refuses makes value() throw, so a faulty fixture fails the test at once.
Snapshot snapshot_of(const std::string& body) { return read_snapshot(body).value(); }

TEST(CheckSnapshot, DropsAndCountsBadItemsOnly) {
  core::Json broken_product = test_support::product_manifest("broken");
  broken_product.erase("title");
  core::Json broken_announcement = test_support::announcement_manifest("ann-x", "kept");
  broken_announcement["priority"] = "high";
  std::string body = test_support::snapshot_body(
      3, {test_support::product_manifest("kept"), broken_product},
      {{test_support::release_manifest("kept", "1.0.0"), 25},
       {test_support::release_manifest("kept", "1.1.0"), 100},
       {test_support::release_manifest("broken", "1.0.0"), 5},
       {test_support::release_manifest("nowhere", "1.0.0"), 100},
       {core::Json("not a manifest"), 100}},
      {test_support::announcement_manifest("ann-1", "kept"), broken_announcement});

  CheckedSnapshot checked = check_snapshot(snapshot_of(body));
  // The five are the product without a title, its release, the release of an unknown product, the
  // manifest that is a string, and the announcement with a bad priority. The release of "broken"
  // is well formed and falls only because its product did.
  EXPECT_EQ(checked.dropped_items, 5u);
  ASSERT_EQ(checked.contents->products.size(), 1u);
  ASSERT_EQ(checked.contents->releases.size(), 2u);
  EXPECT_EQ(checked.contents->announcements.size(), 1u);
  // Only 1.0.0 has an entry, with 25; the lookup gives 100 for 1.1.0, which has none. The dropped
  // release at 5 percent must leave no entry either.
  EXPECT_EQ(core::rollout_percent_of(checked.contents->rollout_percents, {"kept", "1.0.0"}), 25u);
  EXPECT_EQ(core::rollout_percent_of(checked.contents->rollout_percents, {"kept", "1.1.0"}), 100u);
  EXPECT_EQ(checked.contents->rollout_percents.size(), 1u);
  // The staged release is seen by an installation in bucket 14, not by one in bucket 26.
  const auto& releases = checked.contents->releases;
  const auto& percents = checked.contents->rollout_percents;
  // Release 1.1.0 is open to both installations. Bucket 14 lies below 25 and also gets 1.0.0;
  // bucket 26 does not.
  EXPECT_EQ(core::filter_releases_in_rollout(releases, percents, "abc").size(), 2u);
  EXPECT_EQ(core::filter_releases_in_rollout(releases, percents, "demo-installation").size(), 1u);
}

TEST(EmbeddedCatalog, FixedContentsAndSimulatedConnection) {
  CatalogContents contents;
  contents.products.push_back(
      core::parse_product_manifest(test_support::product_manifest("p")).value());
  auto handle = new_embedded_catalog(std::move(contents), CatalogOrigin::embedded);
  CatalogState state = handle->catalog_state();
  EXPECT_EQ(state.origin, CatalogOrigin::embedded);
  EXPECT_EQ(state.connection, CatalogConnection::online);
  // One field that is set is enough to fail this: embedded contents have no service, revision or
  // times to report.
  EXPECT_FALSE(state.revision || state.fetched_at || state.checked_at || state.api_base ||
               state.environment);
  EXPECT_FALSE(state.refreshing);
  EXPECT_EQ(state.contents->products.size(), 1u);

  // No pass would ever clear the refreshing flag here, so a refresh request must leave it unset
  // and the contents the same object.
  handle->request_refresh();
  EXPECT_FALSE(handle->catalog_state().refreshing);
  EXPECT_EQ(handle->catalog_state().contents.get(), state.contents.get());

  struct Case {
    bool offline, server_error;
    CatalogConnection expected;
  };
  // The last case turns both switches off and must bring the connection back to online.
  for (Case c : {Case{true, true, CatalogConnection::offline},
                 Case{false, true, CatalogConnection::server_error},
                 Case{false, false, CatalogConnection::online}}) {
    handle->simulate_connection(c.offline, c.server_error);
    EXPECT_EQ(handle->catalog_state().connection, c.expected);
  }
}

// Gives each test its own folder and loopback service. Services opened by one test share the cache
// path, so a later one can start from what an earlier one saved. The routes refer to the service
// and must be declared after it.
class CatalogServiceTest : public testing::Test {
 protected:
  std::shared_ptr<CatalogService> open_on(const std::string& base) {
    return open_catalog_service(std::make_unique<ApiClient>(new_api_client(base).value()),
                                new_catalog_cache(folder.path() / "cache"));
  }
  std::shared_ptr<CatalogService> open_live() { return open_on(service.base_url()); }

  std::string one_product_snapshot(std::uint64_t revision) {
    return test_support::snapshot_body(revision, {test_support::product_manifest("p")},
                                       {{test_support::release_manifest("p", "1.0.0"), 100}}, {});
  }

  // Counts requests to the snapshot path only, so it tells how many passes reached the service.
  std::size_t snapshot_requests() const { return service.request_count("/v1/catalog/snapshot"); }

  test_support::TempFolder folder;
  test_support::TestService service;
  test_support::CloudRoutes routes{service};
};

TEST_F(CatalogServiceTest, StartsFromAValidCacheWithoutNetwork) {
  // Nothing is expected to listen on this loopback port, so the connection fails without leaving
  // the machine.
  const std::string unreachable = "http://127.0.0.1:9";
  // The cache must be saved under the same base that the catalogue is opened with, or loading
  // would delete it.
  ASSERT_TRUE(save_catalog_cache(new_catalog_cache(folder.path() / "cache"), unreachable,
                                 snapshot_of(one_product_snapshot(8)), "\"t\"",
                                 "2026-10-20T08:00:00Z"));
  auto catalog = open_on(unreachable);
  CatalogState state = catalog->catalog_state();
  EXPECT_EQ(state.origin, CatalogOrigin::cache);
  // Opening makes no request: the connection is still unknown and the first pass is still due.
  EXPECT_EQ(state.connection, CatalogConnection::checking);
  EXPECT_TRUE(state.refreshing);
  EXPECT_EQ(state.fetched_at, "2026-10-20T08:00:00Z");
  EXPECT_EQ(state.revision, 8u);
  EXPECT_EQ(state.api_base, unreachable);

  sync_catalog_once(*catalog);
  state = catalog->catalog_state();
  // The failed pass records its check time and the offline state, while the cached product and
  // origin stay.
  EXPECT_EQ(state.connection, CatalogConnection::offline);
  EXPECT_EQ(state.origin, CatalogOrigin::cache);
  EXPECT_FALSE(state.refreshing);
  EXPECT_TRUE(state.checked_at.has_value());
  EXPECT_EQ(state.contents->products.size(), 1u);
}

TEST_F(CatalogServiceTest, StartsEmptyWithoutAUsableCacheOrNetwork) {
  const std::string unreachable = "http://127.0.0.1:9";
  CatalogCache cache = new_catalog_cache(folder.path() / "cache");
  // No file, a file cut off in the middle, and a valid file of another base. The set-ups share one
  // path, but each starts without a file because opening deletes what it cannot use.
  const std::function<void()> set_ups[] = {
      [] {},
      [&] { test_support::write_text_file(cache.file, "{\"format\":1,"); },
      [&] {
        // A failed ASSERT here leaves only the lambda, not the test.
        ASSERT_TRUE(save_catalog_cache(cache, "https://other.example.com",
                                       snapshot_of(one_product_snapshot(3)), std::nullopt,
                                       "2026-10-20T08:00:00Z"));
      },
  };
  for (const auto& set_up : set_ups) {
    set_up();
    auto catalog = open_on(unreachable);
    EXPECT_FALSE(std::filesystem::exists(cache.file));
    CatalogState state = catalog->catalog_state();
    EXPECT_FALSE(state.origin.has_value());
    EXPECT_FALSE(state.revision.has_value());
    EXPECT_TRUE(state.contents->products.empty());

    sync_catalog_once(*catalog);
    state = catalog->catalog_state();
    EXPECT_EQ(state.connection, CatalogConnection::offline);
    // Still no origin: a failed pass must not claim a cache that was never loaded.
    EXPECT_FALSE(state.origin.has_value());
    EXPECT_TRUE(state.contents->products.empty());
  }
}

TEST_F(CatalogServiceTest, NewSnapshotThenNotModifiedKeepsTheSameContents) {
  routes.set_snapshot(one_product_snapshot(5), "\"rev-5\"");
  auto catalog = open_live();
  sync_catalog_once(*catalog);
  CatalogState first = catalog->catalog_state();
  EXPECT_EQ(first.origin, CatalogOrigin::live);
  EXPECT_EQ(first.connection, CatalogConnection::online);
  EXPECT_EQ(first.revision, 5u);
  EXPECT_EQ(first.environment, ServiceEnvironment::local);
  // Both times come from the one instant of the pass.
  EXPECT_EQ(first.fetched_at, first.checked_at);
  EXPECT_TRUE(std::filesystem::exists(folder.path() / "cache" / "catalog-snapshot-v1.json"));

  sync_catalog_once(*catalog);
  CatalogState second = catalog->catalog_state();
  // The second pass sends the stored tag, which is what allows a not-modified answer.
  EXPECT_EQ(service.requests().back().header("if-none-match"), "\"rev-5\"");
  // Compares the pointers: a not-modified answer must keep the very same object, not build an
  // equal one.
  EXPECT_EQ(second.contents.get(), first.contents.get());
  EXPECT_EQ(second.origin, CatalogOrigin::live);
  EXPECT_TRUE(second.fetched_at.has_value());

  auto reopened = open_live();  // from the cache just written
  // The origin is cache until a pass of the new service confirms the contents.
  EXPECT_EQ(reopened->catalog_state().origin, CatalogOrigin::cache);
  EXPECT_EQ(reopened->catalog_state().revision, 5u);
}

TEST_F(CatalogServiceTest, SnapshotWithoutTagSendsNoTagNextTime) {
  routes.set_snapshot(one_product_snapshot(2), std::nullopt);
  auto catalog = open_live();
  sync_catalog_once(*catalog);
  // The first pass stores an empty tag, so the second must ask without a condition and install the
  // full snapshot again.
  sync_catalog_once(*catalog);
  EXPECT_EQ(catalog->catalog_state().revision, 2u);
  EXPECT_FALSE(service.requests().back().header("if-none-match").has_value());
}

TEST_F(CatalogServiceTest, SimulatedFailuresMakeNoRequest) {
  routes.set_snapshot(one_product_snapshot(1), "\"a\"");
  auto catalog = open_live();
  sync_catalog_once(*catalog);
  // One real pass comes first, so that the cases can show live falling back to cache.
  ASSERT_EQ(catalog->catalog_state().origin, CatalogOrigin::live);

  struct Case {
    bool offline, server_error;
    CatalogConnection expected;
  };
  // Each case sets both switches, so none depends on the one before. With both on, offline wins.
  for (Case c : {Case{true, false, CatalogConnection::offline},
                 Case{false, true, CatalogConnection::server_error},
                 Case{true, true, CatalogConnection::offline}}) {
    catalog->simulate_connection(c.offline, c.server_error);
    sync_catalog_once(*catalog);
    CatalogState state = catalog->catalog_state();
    EXPECT_EQ(state.connection, c.expected);
    EXPECT_EQ(state.origin, CatalogOrigin::cache);
    EXPECT_EQ(state.revision, 1u);
  }
  // Only the first, real pass reached the service.
  EXPECT_EQ(snapshot_requests(), 1u);
}

TEST_F(CatalogServiceTest, UnusableAnswerIsAServerError) {
  // The status is 200 but the JSON is cut off. The service was reached, so this counts as a server
  // error and not as offline.
  service.script("/v1/catalog/snapshot",
                 test_support::TestResponse{200, {}, "{\"broken\":", true, {}});
  auto catalog = open_live();
  sync_catalog_once(*catalog);
  EXPECT_EQ(catalog->catalog_state().connection, CatalogConnection::server_error);
  EXPECT_FALSE(catalog->catalog_state().origin.has_value());
}

TEST_F(CatalogServiceTest, ADeeplyNestedSnapshotIsRefusedBeforeItIsCheckedOrSaved) {
  // 131 KB, far under the size limit; a recursive copy of it overflows the stack.
  constexpr std::size_t levels = 65'546;
  // Balanced brackets, so the product is well-formed JSON and only its depth can be the reason for
  // the refusal.
  const std::string product = std::string(levels, '[') + std::string(levels, ']');
  const std::string body =
      R"({"schema_version":1,"environment":"local","revision":2,"generated_at":)"
      R"("2026-10-23T12:00:00Z","products":[)" +
      product + R"(],"releases":[],"announcements":[]})";
  routes.set_snapshot(body, "\"deep\"");
  auto catalog = open_live();
  sync_catalog_once(*catalog);
  // The refusal comes from the fetch itself, so the pass neither saves nor validates: no revision
  // is set and no cache file appears.
  EXPECT_EQ(catalog->catalog_state().connection, CatalogConnection::server_error);
  EXPECT_FALSE(catalog->catalog_state().revision.has_value());
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "cache" / "catalog-snapshot-v1.json"));
}

TEST_F(CatalogServiceTest, FailedCacheSaveIsPrintedAndTheSnapshotStillApplies) {
  // With a plain file at the folder's path, the cache file cannot be created below it.
  test_support::write_text_file(folder.path() / "cache", "a file where the folder should be");
  routes.set_snapshot(one_product_snapshot(4), "\"x\"");
  auto catalog = open_live();
  testing::internal::CaptureStderr();
  sync_catalog_once(*catalog);
  std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(printed.starts_with("[harventa] catalog cache not saved: ")) << printed;
  // The snapshot is installed as live although nothing was written.
  EXPECT_EQ(catalog->catalog_state().revision, 4u);
  EXPECT_EQ(catalog->catalog_state().origin, CatalogOrigin::live);
}

// Polls for up to 200 times 25 ms, about five seconds, and tests once more after the last sleep.
// It returns as soon as the condition holds, so the long limit costs time only on failure.
bool wait_for(const std::function<bool()>& condition) {
  for (int i = 0; i < 200 && !condition(); ++i) std::this_thread::sleep_for(25ms);
  return condition();
}

TEST_F(CatalogServiceTest, ThreadRunsAtOnceAndOneMorePassAfterARefreshDuringAPass) {
  routes.set_snapshot(one_product_snapshot(1), "\"a\"");
  auto catalog = open_live();
  spawn_catalog_sync(catalog, std::chrono::hours(1));
  // The flag is true from construction, so seeing it false proves that the first pass has ended.
  ASSERT_TRUE(wait_for([&] { return !catalog->catalog_state().refreshing; }));
  EXPECT_EQ(snapshot_requests(), 1u);

  // The answer is held back for 400 ms, which keeps the second pass open long enough to ask for
  // refreshes during it.
  test_support::TestResponse slow{304, {}, {}, true, {}};
  slow.fault.head_delay = 400ms;
  service.script("/v1/catalog/snapshot", slow);
  catalog->request_refresh();
  // The second request has arrived but its answer is still delayed, so the pass has already
  // cleared the wake flag.
  ASSERT_TRUE(wait_for([&] { return snapshot_requests() == 2; }));
  catalog->request_refresh();  // during the slow pass
  catalog->request_refresh();
  // Both refreshes set the same flag again, so together they cause one pass: request 3, and no
  // request 4.
  ASSERT_TRUE(wait_for([&] { return snapshot_requests() == 3; }));
  ASSERT_TRUE(wait_for([&] { return !catalog->catalog_state().refreshing; }));
  // Leaves time for a surplus pass to show itself before the final count.
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(snapshot_requests(), 3u);
}

TEST_F(CatalogServiceTest, ThreadWaitsTheIntervalAndWakesForTheSwitches) {
  routes.set_snapshot(one_product_snapshot(1), "\"a\"");
  auto waiting = open_live();
  spawn_catalog_sync(waiting, std::chrono::hours(1));
  ASSERT_TRUE(wait_for([&] { return !waiting->catalog_state().refreshing; }));
  // With an interval of an hour, only the wake-up can bring this state so soon. The simulated pass
  // makes no request, so the count stays at 1.
  waiting->simulate_connection(false, true);
  ASSERT_TRUE(wait_for(
      [&] { return waiting->catalog_state().connection == CatalogConnection::server_error; }));
  waiting->simulate_connection(false, false);
  // Turning the switches off wakes the thread again, and this pass does reach the service.
  ASSERT_TRUE(wait_for([&] { return snapshot_requests() == 2; }));
  ASSERT_TRUE(
      wait_for([&] { return waiting->catalog_state().connection == CatalogConnection::online; }));

  auto repeating = open_live();
  spawn_catalog_sync(repeating, 150ms);
  // The first catalogue accounts for two requests and now sleeps for an hour, so at least three
  // come from this one: its first pass and two after the interval.
  ASSERT_TRUE(wait_for([&] { return snapshot_requests() >= 5; }));
  // The thread outlives the test: leave it passing without requests.
  repeating->simulate_connection(true, false);
  // Once offline shows, the simulated pass has ended and no earlier request of this thread is
  // still under way, so the count can be taken.
  ASSERT_TRUE(wait_for(
      [&] { return repeating->catalog_state().connection == CatalogConnection::offline; }));
  std::size_t settled = snapshot_requests();
  // Longer than two intervals of 150 ms, so passes do run in this time, but without requests.
  std::this_thread::sleep_for(400ms);
  EXPECT_EQ(snapshot_requests(), settled);
}

TEST_F(CatalogServiceTest, ThreadNameIsCutToWhatLinuxAllows) {
  auto catalog = open_on("http://127.0.0.1:9");
  spawn_catalog_sync(catalog, std::chrono::hours(1));
  // The thread sets its name before the first pass, so the name is in place once that pass has
  // ended.
  ASSERT_TRUE(wait_for([&] { return !catalog->catalog_state().refreshing; }));
  bool found = false;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    // Declared inside the loop, so a thread that ends before its file is read gives an empty name
    // and not the previous one.
    std::string name;
    std::getline(std::ifstream(task.path() / "comm"), name);
    // Linux keeps 15 characters of a thread name, so the 21 of "harventa-catalog-sync" are cut to
    // this.
    found = found || name == "harventa-catalo";
  }
  EXPECT_TRUE(found);
}

}  // namespace
}  // namespace harventa::cloud
