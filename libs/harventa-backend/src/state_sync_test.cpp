/*
 * Checks how the backend follows its catalog and account: rebuilding on a new snapshot, hiding
 * releases outside a rollout, deciding who owns what, and fetching the library again by age. The
 * tests change scripted doubles and a manual clock, then look at the answers of ordinary backend
 * calls. Ownership is read through get_library, so a missing item is the sign of a product that is
 * not owned.
 */
#include <gtest/gtest.h>

#include "harventa/core/rollout.hpp"
#include "testing/backend_fixture.hpp"

namespace harventa::backend {
namespace {

using core::EntitlementSource;
using core::EntitlementState;
using test_support::product;
using test_support::release;

std::vector<std::string> catalog_ids(LauncherBackend& backend) {
  // Sorting by title gives the comparisons a fixed order. The page is used unchecked, so a refused
  // call must not happen here.
  auto page = backend.get_catalog({.sort = core::CatalogSort::title});
  std::vector<std::string> ids;
  for (const auto& card : page->items) ids.push_back(card.product_id);
  return ids;
}

std::optional<core::EntitlementSource> library_source(LauncherBackend& backend,
                                                      std::string_view id) {
  auto page = backend.get_library();
  for (const auto& item : page->items) {
    if (item.card.product_id == id) return item.license_source;
  }
  // An id the library does not list ends here, which is how the tests below show that a product is
  // not owned.
  return std::nullopt;
}

TEST(CatalogRebuild, ANewSnapshotReplacesTheProductsAtTheNextCall) {
  auto catalog = test_support::live_catalog({product("first")});
  auto backend = test_support::simulated_backend({.catalog = catalog});
  EXPECT_EQ(catalog_ids(*backend.launcher), std::vector<std::string>{"first"});
  // The double stores a new snapshot pointer, which is what the backend compares. No refresh is
  // requested; the next call notices by itself.
  catalog->replace_contents({.products = {product("second")},
                             .releases = {release("second", "1.0.0")},
                             .announcements = {},
                             .rollout_percents = {}});
  EXPECT_EQ(catalog_ids(*backend.launcher), std::vector<std::string>{"second"});
  EXPECT_EQ(backend->get_product("second")->changelog.size(), 1u);
}

TEST(CatalogRebuild, ReleasesOutOfRolloutAreInvisible) {
  std::string installation;
  // Searches for an installation outside a 25 percent rollout, meaning a bucket of 25 or more. The
  // bucket is computed from product and version too, so both must match the rollout entry below.
  for (int i = 0; installation.empty(); ++i) {
    std::string candidate = "installation-" + std::to_string(i);
    if (core::rollout_bucket(candidate, "staged", "2.0.0") >= 25) installation = candidate;
  }
  cloud::CatalogContents contents{
      .products = {product("staged")},
      .releases = {release("staged", "1.0.0"), release("staged", "2.0.0")},
      .announcements = {},
      .rollout_percents = {{{"staged", "2.0.0"}, 25}}};
  auto backend = test_support::simulated_backend(
      {.catalog = std::make_shared<test_support::ScriptedCatalog>(contents),
       .installation_id = installation});
  auto page = backend->get_product("staged");
  ASSERT_TRUE(page);
  ASSERT_EQ(page->changelog.size(), 1u);
  EXPECT_EQ(page->changelog[0].version, "1.0.0");
  // The version offered for installation must follow the same filter as the changelog.
  EXPECT_EQ(backend->get_product_actions("staged")->available_version, "1.0.0");
}

TEST(Ownership, DemoAccountOwnsPaidProductsWithPackageDownloadsOnly) {
  auto packages = test_support::backend_with_packages();
  ASSERT_TRUE(packages->sign_in());
  EXPECT_EQ(library_source(*packages.launcher, "demo-aurora-gate"), EntitlementSource::test_device);
  // Signing in does not bring the free product into the library.
  EXPECT_EQ(library_source(*packages.launcher, "demo-eco-free"), std::nullopt);

  auto simulated = test_support::simulated_backend();
  ASSERT_TRUE(simulated->sign_in());
  // The same paid product is not owned when downloads are simulated, so the package setup is what
  // grants it.
  EXPECT_EQ(library_source(*simulated.launcher, "demo-aurora-gate"), std::nullopt);
  EXPECT_EQ(library_source(*simulated.launcher, "demo-faro-eq"), EntitlementSource::redeem);
}

TEST(Ownership, ProductsOfAnOwnedBundleAreOwned) {
  // The demo account owns demo-faro-eq; here it is a bundle.
  auto bundle = product("demo-faro-eq");
  bundle.kind = core::ProductKind::bundle;
  // Only "included" is named, so "other" checks that owning a bundle does not spread to the rest
  // of the catalog.
  bundle.bundle_items = {"included"};
  auto backend = test_support::simulated_backend(
      {.catalog = test_support::live_catalog({bundle, product("included"), product("other")})});
  ASSERT_TRUE(backend->sign_in());
  EXPECT_EQ(library_source(*backend.launcher, "included"), EntitlementSource::bundle);
  EXPECT_EQ(library_source(*backend.launcher, "other"), std::nullopt);
}

TEST(Ownership, WebAccountOwnsItsLibraryAndFreeProductsWithoutASitePage) {
  auto free_on_site = product("free-on-site");
  free_on_site.access = core::ProductAccess::free;
  // The site page is the one difference between the two free products, and it keeps this one out
  // of the library until the account has it.
  free_on_site.site_product_slug = "free-on-site";
  auto free_here = product("free-here");
  free_here.access = core::ProductAccess::free;
  auto account = std::make_shared<test_support::ScriptedAccount>();
  account->sign_in_as("ada@example.org");
  cloud::MeLibrary library;
  library.items.resize(2);
  library.items[0].product_id = "bought";
  library.items[1].product_id = "held";
  // A held purchase is still listed, but as pending verification instead of active.
  library.items[1].held = true;
  account->library = library;
  auto backend = test_support::backend_with_packages(
      {.mode = AccountMode::cloud,
       .catalog = test_support::live_catalog(
           {product("bought"), product("held"), free_on_site, free_here, product("demo-faro-eq")}),
       .account = account});
  ASSERT_TRUE(backend->sign_in());
  auto page = backend->get_library();
  std::vector<std::pair<std::string, EntitlementState>> items;
  for (const auto& item : page->items) items.emplace_back(item.card.product_id, item.entitlement);
  EXPECT_EQ(items, (std::vector<std::pair<std::string, EntitlementState>>{
                       {"bought", EntitlementState::active},
                       {"free-here", EntitlementState::active},
                       {"held", EntitlementState::pending_verification}}));
}

TEST(LibraryRefresh, FollowsTheAgeEachOperationAllows) {
  auto account = std::make_shared<test_support::ScriptedAccount>();
  account->sign_in_as("ada@example.org");
  auto backend = test_support::backend_with_packages(
      {.mode = AccountMode::cloud, .catalog = test_support::live_catalog({}), .account = account});
  ASSERT_TRUE(backend->sign_in());
  // Sign-in has already fetched the library at time 0, so the two calls that follow find it at age
  // 0.
  EXPECT_EQ(account->library_fetches, 1);
  backend->get_home();
  backend->get_library();
  EXPECT_EQ(account->library_fetches, 1);

  // At an age of 30 seconds get_home still accepts the library, while get_library fetches a new
  // one.
  backend.clock->now = 30'000;
  backend->get_home();
  EXPECT_EQ(account->library_fetches, 1);
  backend->get_library();
  EXPECT_EQ(account->library_fetches, 2);

  // The last fetch was at 30,000, so the age is exactly 300,000 ms, the first value that
  // list_downloads no longer accepts.
  backend.clock->now = 330'000;
  backend->list_downloads();
  EXPECT_EQ(account->library_fetches, 3);

  account->library = std::unexpected(cloud::SessionError::session_expired());
  // The account status is read before the library is fetched, so this alone is enough to end the
  // session.
  account->status.kind = cloud::AccountStatus::Kind::Expired;
  backend.clock->now = 400'000;
  backend->get_library();
  // The name shown before the expiry is kept, so the session can still say whose it was.
  EXPECT_EQ(backend->get_session(), core::Session(core::SessionExpired{"ada@example.org"}));
}

}  // namespace
}  // namespace harventa::backend
