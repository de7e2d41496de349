#include <gtest/gtest.h>

#include <algorithm>

#include "testing/backend_fixture.hpp"

namespace harventa::backend {
namespace {

using core::IpcErrorCode;
using test_support::refusal;
using test_support::refused;

TEST(DevSwitches, LatencyIsCappedAtFiveSeconds) {
  auto backend = test_support::simulated_backend();
  EXPECT_EQ(backend->update_dev_state({.latency_ms = 7'000}).latency_ms, 5'000u);
  EXPECT_EQ(backend->latency(), std::chrono::milliseconds(5'000));
  // The lower end is taken as it is: 0 is a valid latency and not read as a missing field.
  backend->update_dev_state({.latency_ms = 0});
  EXPECT_EQ(backend->latency(), std::chrono::milliseconds(0));
}

TEST(DevSwitches, ServerErrorBlocksTheEmbeddedCatalogsViewsButNotALiveOne) {
  auto embedded = test_support::simulated_backend();
  embedded->update_dev_state({.server_error = true});
  EXPECT_EQ(refusal(embedded->get_home()), refused(IpcErrorCode::server_unavailable));
  EXPECT_EQ(refusal(embedded->start_download("demo-faro-eq")),
            refused(IpcErrorCode::server_unavailable));
  // The server error is still on here, because this patch carries only the offline field. With
  // both set, views answer again and an action is refused as offline.
  embedded->update_dev_state({.offline = true});
  EXPECT_TRUE(embedded->get_home()) << "offline wins over the server error for the views";
  EXPECT_EQ(refusal(embedded->claim_free_product("demo-eco-free")), refused(IpcErrorCode::offline));

  auto catalog = test_support::live_catalog({test_support::product("aurora")});
  auto live = test_support::simulated_backend({.catalog = catalog});
  live->update_dev_state({.server_error = true});
  // The pair holds offline first and the server error second. The live catalog is told of the
  // switch, yet its own views keep answering while sign-in is refused.
  EXPECT_EQ(catalog->simulated.back(), std::pair(false, true));
  EXPECT_TRUE(live->get_catalog({}));
  EXPECT_EQ(refusal(live->sign_in()), refused(IpcErrorCode::server_unavailable));
}

// The same product is asked about before and after the switch, so the changed answer can only come
// from the host preset.
TEST(DevSwitches, HostPresetChangesWhatTheActionsAreComputedFor) {
  auto backend = test_support::simulated_backend();
  ASSERT_TRUE(backend->sign_in());
  EXPECT_EQ(backend->get_product_actions("demo-orbita-studio")->state,
            core::ProductState::not_compatible);

  core::DevState state = backend->update_dev_state({.host = core::HostPreset::macos_arm64});
  // The preset replaces the system, the architecture and the version together, and the patch's own
  // answer already shows them.
  EXPECT_EQ(state.host, (core::HostView{core::HostPreset::macos_arm64, core::Os::macos,
                                        core::HostArch::arm64, "14.5"}));
  EXPECT_EQ(backend->get_product_actions("demo-orbita-studio")->primary,
            (core::ActionButton{core::PrimaryAction::install, true}));
}

// Without a preset, the host values given to the fixture must come through unchanged, version text
// included.
TEST(DevSwitches, DetectedHostIsShownAsDetected) {
  auto backend = test_support::simulated_backend(
      {.host = test_support::host(core::Os::windows, core::HostArch::arm64, "10.0.22631")});
  EXPECT_EQ(backend->get_dev_state().host,
            (core::HostView{core::HostPreset::detected, core::Os::windows, core::HostArch::arm64,
                            "10.0.22631"}));
}

TEST(DevSwitches, LargeCatalogAddsTheSameThousandProductsEachTime) {
  auto backend = test_support::simulated_backend();
  auto ids = [&] {
    // Sorting by title gives a fixed order, which lets whole id lists be compared with each other
    // below.
    auto page = backend->get_catalog({.sort = core::CatalogSort::title});
    std::vector<std::string> out;
    for (const auto& card : page->items) out.push_back(card.product_id);
    return out;
  };
  std::vector<std::string> small = ids();
  backend->update_dev_state({.large_catalog = true});
  // Repeating the same value must not add a second thousand; the size check below would then see
  // 2,000 more than the small catalog.
  backend->update_dev_state({.large_catalog = true});
  std::vector<std::string> large = ids();
  EXPECT_EQ(large.size(), small.size() + 1'000);
  EXPECT_EQ(
      std::ranges::count_if(large, [](const auto& id) { return id.starts_with("demo-gen-"); }),
      1'000);
  backend->update_dev_state({.large_catalog = false});
  EXPECT_EQ(ids(), small);
  // Going back to the small catalog and up again has to give the very same ids, so the generated
  // products may not vary between rebuilds.
  backend->update_dev_state({.large_catalog = true});
  EXPECT_EQ(ids(), large);
}

// The plug-in counts as installed before the switch and as not owned after it, with no sign-out in
// between.
TEST(DevSwitches, EmptyAccountStopsDownloadsOnceAndHidesWhatIsOwnedAndInstalled) {
  auto backend = test_support::backend_with_packages();
  ASSERT_TRUE(backend->sign_in());
  EXPECT_EQ(backend->get_product_actions("demo-brina-delay")->state, core::ProductState::installed);
  backend->update_dev_state({.empty_account = true});
  // The second patch finds the switch already on, so the stop count stays at 1.
  backend->update_dev_state({.empty_account = true});
  EXPECT_EQ(backend.engine->stops, 1);
  EXPECT_EQ(backend->get_product_actions("demo-brina-delay")->state, core::ProductState::not_owned);
  EXPECT_TRUE(backend->get_library()->items.empty());
}

TEST(DevSwitches, FailureSwitchesGoWithTheNextDownloadOnly) {
  auto backend = test_support::backend_with_packages();
  ASSERT_TRUE(backend->sign_in());
  backend->update_dev_state({.fail_next_download = true, .fail_next_verification = true});
  ASSERT_TRUE(backend->start_download("demo-aurora-gate"));
  // Read between the two starts, this shows that the first start has already used up both
  // switches.
  core::DevState after = backend->get_dev_state();
  EXPECT_FALSE(after.fail_next_download);
  EXPECT_FALSE(after.fail_next_verification);
  ASSERT_TRUE(backend->start_download("demo-gelo-limiter"));
  // An assertion that ends the test, since the lines below index both requests.
  ASSERT_EQ(backend.engine->requests.size(), 2u);
  EXPECT_TRUE(backend.engine->requests[0].fail_download);
  EXPECT_TRUE(backend.engine->requests[0].fail_verification);
  EXPECT_FALSE(backend.engine->requests[1].fail_download);
  EXPECT_FALSE(backend.engine->requests[1].fail_verification);
}

// Fields not named in the expected status keep their defaults, so the comparison also proves that
// no revision, address or fetch time is reported. A refresh changes nothing here.
TEST(CatalogStatus, EmbeddedCatalogIsOnlineWithoutServiceDetails) {
  auto backend = test_support::simulated_backend();
  core::CatalogStatus expected{.origin = core::CatalogOrigin::embedded,
                               .connection = core::CatalogConnection::online};
  EXPECT_EQ(backend->get_catalog_status(), expected);
  EXPECT_EQ(backend->refresh_catalog(), expected);
}

TEST(CatalogStatus, ReportsTheServiceCatalogAndAsksItToRefresh) {
  auto catalog = test_support::live_catalog({});
  // Without an origin the catalog has nothing to show yet, so views are refused.
  catalog->state.origin.reset();
  catalog->state.connection = core::CatalogConnection::checking;
  auto backend = test_support::simulated_backend({.catalog = catalog});
  EXPECT_EQ(backend->get_catalog_status().origin, std::nullopt);
  EXPECT_EQ(refusal(backend->get_home()), refused(IpcErrorCode::server_unavailable));
  // The catalog is just as empty as before; only the reason given changes from an unavailable
  // server to being offline.
  backend->update_dev_state({.offline = true});
  EXPECT_EQ(refusal(backend->get_home()), refused(IpcErrorCode::offline));

  // The catalog's state is changed after the backend was built, so the status below is right only
  // if the backend reads it anew.
  catalog->state.origin = core::CatalogOrigin::cache;
  catalog->state.connection = core::CatalogConnection::offline;
  catalog->state.revision = 7;
  catalog->state.environment = cloud::ServiceEnvironment::staging;
  catalog->state.api_base = "https://api.harventa.example";
  catalog->state.fetched_at = "2026-10-23T11:00:00Z";
  catalog->state.dropped_items = 2;
  catalog->state.refreshing = true;
  core::CatalogStatus status = backend->refresh_catalog();
  // The count is 1 although get_catalog_status ran earlier: reading the status asks for no
  // refresh.
  EXPECT_EQ(catalog->refresh_requests, 1);
  EXPECT_EQ(status, (core::CatalogStatus{.origin = core::CatalogOrigin::cache,
                                         .connection = core::CatalogConnection::offline,
                                         .fetched_at = "2026-10-23T11:00:00Z",
                                         .revision = 7,
                                         .environment = "staging",
                                         .api_base = "https://api.harventa.example",
                                         .dropped_items = 2,
                                         .refreshing = true}));
  // The fetch time must also reach the source details that come with a catalog page.
  EXPECT_EQ(backend->get_catalog({})->source.fetched_at, "2026-10-23T11:00:00Z");
}

}  // namespace
}  // namespace harventa::backend
