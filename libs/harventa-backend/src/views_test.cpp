/*
 * Checks what the backend shows on its home, catalog, product and library views, given a catalog,
 * the installed plugins, the account, the channel and the host. Each test builds its own backend
 * through the fixture, signs in where the account matters, then reads a view. Demo world tests
 * compare against exact expected ids, while live catalog tests make their own products and
 * releases, dated relative to now where age matters. Reducing items to ids lets one comparison
 * cover both membership and order.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "harventa/testing/files.hpp"
#include "testing/backend_fixture.hpp"

namespace harventa::backend {
namespace {

using core::IpcErrorCode;
using test_support::announcement;
using test_support::product;
using test_support::refusal;
using test_support::refused;
using test_support::release;

// Chooses the id member at compile time, so one helper serves announcements, plain product items
// and items that wrap a card. The first matching branch wins: a type with both announcement_id and
// product_id would yield the announcement id. A type with neither must have card.product_id, or
// the call does not compile.
template <class T>
std::vector<std::string> ids_of(const std::vector<T>& items) {
  std::vector<std::string> ids;
  for (const T& item : items) {
    if constexpr (requires { item.announcement_id; }) {
      ids.push_back(item.announcement_id);
    } else if constexpr (requires { item.product_id; }) {
      ids.push_back(item.product_id);
    } else {
      ids.push_back(item.card.product_id);
    }
  }
  return ids;
}

// A negative count gives a time in the future, which is why the clock value is cast to a signed
// type before subtracting. For example, 2 takes off 172,800 seconds and -1 adds 86,400.
std::string days_ago(std::int64_t days) {
  return core::format_rfc3339_utc(static_cast<std::int64_t>(core::now_unix_seconds()) -
                                  days * 86'400)
      .text;
}

TEST(Home, DemoWorldAtItsFixedInstant) {
  auto backend = test_support::simulated_backend();
  ASSERT_TRUE(backend->sign_in());
  auto home = backend->get_home();
  ASSERT_TRUE(home);
  EXPECT_EQ(ids_of(home->hero), (std::vector<std::string>{"ann-benvenuto", "ann-aurora-gate"}));
  EXPECT_EQ(ids_of(home->announcements),
            (std::vector<std::string>{"ann-benvenuto", "ann-aurora-gate", "ann-velluto-1-2"}));
  EXPECT_EQ(ids_of(home->news), (std::vector<std::string>{"demo-velluto-comp", "demo-aurora-gate",
                                                          "demo-gelo-limiter", "demo-eco-free"}));
  // demo-velluto-comp leads the news but is absent here and appears under updates instead, so
  // being in the news does not by itself make a plugin new.
  EXPECT_EQ(ids_of(home->new_plugins),
            (std::vector<std::string>{"demo-aurora-gate", "demo-gelo-limiter", "demo-eco-free"}));
  EXPECT_EQ(ids_of(home->updates), (std::vector<std::string>{"demo-velluto-comp"}));
  EXPECT_EQ(home->source, (core::DataSource{.synthetic = true,
                                            .offline = false,
                                            .fetched_at = "2026-10-23T12:00:00Z",
                                            .origin = core::CatalogOrigin::embedded}));

  // The channel change takes effect on the same signed-in backend: the beta announcement joins at
  // the end and the first three keep their places.
  backend->update_settings({.channel = core::ChannelPreference::beta});
  EXPECT_EQ(ids_of(backend->list_announcements().value()),
            (std::vector<std::string>{"ann-benvenuto", "ann-aurora-gate", "ann-velluto-1-2",
                                      "ann-prisma-beta"}));
}

TEST(Home, SectionsAreLimitedExceptTheHero) {
  std::vector<core::ProductManifest> products;
  std::vector<core::ReleaseManifest> releases;
  std::vector<core::AnnouncementManifest> announcements;
  std::string installs = "{";
  for (int i = 0; i < 10; ++i) {
    std::string id = "plugin-" + std::to_string(i);
    // Titles run against the dates: plugin-0 is the newest and is called "Plugin 9", plugin-9 is
    // the oldest and is called "Plugin 0". The checks below can therefore tell date order from
    // title order.
    products.push_back(product(id, "Plugin " + std::to_string(9 - i)));
    products.back().listed_at = core::parse_rfc3339_utc(days_ago(i + 1));
    releases.push_back(release(id, "1.1.0"));
    releases.back().published_at = days_ago(i + 1);
    // The comma goes before every entry but the first, which keeps the JSON valid. Each plugin is
    // installed at 1.0.0 while the catalog offers 1.1.0, so all ten are candidates for the updates
    // section.
    installs += (i ? "," : "") + ("\"" + id + "\": \"1.0.0\"");
    announcements.push_back(announcement("ann-" + std::to_string(i), days_ago(i + 1)));
    announcements.back().featured = true;
  }
  installs += "}";
  // Declared before the backend, so it is destroyed after it and the installs file outlives its
  // reader.
  harventa::test_support::TempFolder folder;
  harventa::test_support::write_text_file(folder.path() / "installs.json", installs);
  auto backend = test_support::backend_with_packages(
      {.catalog = test_support::live_catalog(products, releases, announcements),
       .installs_path = folder.path() / "installs.json"});
  ASSERT_TRUE(backend->sign_in());
  auto home = backend->get_home();
  ASSERT_TRUE(home);
  EXPECT_EQ(home->hero.size(), 10u);
  EXPECT_EQ(home->announcements.size(), 6u);
  EXPECT_EQ(ids_of(home->news).front(), "plugin-0");
  EXPECT_EQ(home->news.size(), 8u);
  EXPECT_EQ(home->new_plugins.size(), 8u);
  // With newest first, the eighth entry is plugin-7, so the limit cuts off the oldest two,
  // plugin-8 and plugin-9.
  EXPECT_EQ(ids_of(home->updates).back(), "plugin-7");
  EXPECT_EQ(home->updates.size(), 8u);
  EXPECT_EQ(home->your_products.size(), 8u);
  // This section goes by title, so the oldest product comes first here although plugin-0 leads the
  // news.
  EXPECT_EQ(home->your_products.front().title, "Plugin 0");
}

TEST(Home, NewsTakesPublishedProductsWithAHostReleaseOfTheLastThirtyDays) {
  // Every product except "fresh" fails a single condition: release too old, release in the future,
  // archived status, or no build for the host. The releases below keep the same order, so an index
  // means the same product in both vectors.
  std::vector products{product("fresh"), product("old"), product("future"), product("archived"),
                       product("mac-only")};
  products[3].status = core::ProductStatus::archived;
  std::vector releases{
      release("fresh", "1.0.0"), release("old", "1.0.0"), release("future", "1.0.0"),
      release("archived", "1.0.0"),
      release("mac-only", "1.0.0", {test_support::artifact(core::Os::macos, core::Arch::arm64)})};
  // 29 and 31 days sit a full day either side of the limit, so the time the test takes to run
  // cannot move a release across it.
  releases[0].published_at = days_ago(29);
  releases[1].published_at = days_ago(31);
  releases[2].published_at = days_ago(-1);
  releases[3].published_at = days_ago(1);
  releases[4].published_at = days_ago(1);
  auto backend =
      test_support::simulated_backend({.catalog = test_support::live_catalog(products, releases)});
  EXPECT_EQ(ids_of(backend->get_home()->news), std::vector<std::string>{"fresh"});
}

// One query with the ids it must return, in order; the name is printed on failure to tell which
// row broke.
struct CatalogCase {
  const char* name;
  core::CatalogQuery query;
  std::vector<std::string> expected;
};

TEST(Catalog, DemoWorldFiltersAndOrders) {
  auto backend = test_support::simulated_backend();
  ASSERT_TRUE(backend->sign_in());
  using core::OwnershipFilter;
  // The text row shows that case and surrounding spaces are ignored. The second row names no sort
  // and so covers the default order, in which the archived demo-coro-antico comes last.
  std::vector<CatalogCase> cases{
      {"text", {.text = "  VELLUTO "}, {"demo-velluto-comp"}},
      {"newest, archived last",
       {.kinds = {core::ProductKind::plugin}, .license = {OwnershipFilter::owned}},
       {"demo-quiete-denoise", "demo-brina-delay", "demo-velluto-comp", "demo-faro-eq",
        "demo-coro-antico"}},
      {"title",
       {.os = {core::Os::macos},
        .license = {OwnershipFilter::free},
        .sort = core::CatalogSort::title},
       {"demo-eco-free"}},
      {"bundle", {.kinds = {core::ProductKind::bundle}}, {"demo-costellazione-bundle"}},
  };
  for (const CatalogCase& c : cases) {
    auto page = backend->get_catalog(c.query);
    ASSERT_TRUE(page) << c.name;
    EXPECT_EQ(ids_of(page->items), c.expected) << c.name;
    EXPECT_EQ(page->total, c.expected.size()) << c.name;
  }
  auto all = backend->get_catalog({});
  EXPECT_EQ(all->total, 16u) << "19 products, of which one draft, one hidden, one scheduled";
  EXPECT_EQ(ids_of(all->items).back(), "demo-cenere-flanger");
}

// The fitting release is worked out once for a host and channel: the cards
// follow another host, another channel and a new snapshot at the next call.
TEST(Catalog, CardsFollowTheHostTheChannelAndANewSnapshot) {
  auto catalog = test_support::live_catalog(
      {product("aurora")}, {release("aurora", "1.0.0"), release("aurora", "1.1.0-beta.1")});
  auto backend = test_support::simulated_backend({.catalog = catalog});
  // Asks for the catalog again at each use and returns a copy, so every check below sees the state
  // after the latest change.
  auto actions = [&] { return backend->get_catalog({}).value().items.at(0).actions; };
  EXPECT_EQ(actions().available_version, "1.0.0");

  backend->update_settings({.channel = core::ChannelPreference::beta});
  EXPECT_EQ(actions().available_version, "1.1.0-beta.1");

  // Swaps the contents of the catalog object the backend already holds. The beta channel is still
  // set, and the stable 2.0.0 is offered on it.
  catalog->replace_contents({.products = {product("aurora")},
                             .releases = {release("aurora", "2.0.0")},
                             .announcements = {},
                             .rollout_percents = {}});
  EXPECT_EQ(actions().available_version, "2.0.0");

  // The release has no macOS build, so the version becomes empty and the reason names the missing
  // system.
  backend->update_dev_state({.host = core::HostPreset::macos_arm64});
  EXPECT_EQ(actions().available_version, std::nullopt);
  EXPECT_EQ(actions().reason, (core::ActionReason{.code = core::ActionReasonCode::no_build_for_os,
                                                  .os = core::Os::macos}));
  // The single-product call must give the same reason as the catalog card.
  EXPECT_EQ(backend->get_product_actions("aurora")->reason, actions().reason);
}

TEST(ProductPage, OnlyListedProductsCanBeNamed) {
  auto backend = test_support::simulated_backend();
  // The three demo ids get the same answer as an id that does not exist, so a caller cannot tell
  // an unlisted product from an unknown one.
  for (std::string_view id :
       {"demo-marea-sampler", "demo-ombra-verb", "demo-vento-chorus", "unknown"}) {
    EXPECT_EQ(refusal(backend->get_product(id)), refused(IpcErrorCode::not_found)) << id;
    EXPECT_EQ(refusal(backend->get_product_actions(id)), refused(IpcErrorCode::not_found)) << id;
  }
  // Archived products stay reachable by id, and the installed version is reported without signing
  // in.
  auto archived = backend->get_product("demo-coro-antico");
  ASSERT_TRUE(archived);
  EXPECT_EQ(archived->card.actions.installed_version, "1.3.0");

  auto bundle = backend->get_product("demo-costellazione-bundle");
  EXPECT_EQ(bundle->bundle_items.size(), 3u);
  // The bundle relation is readable from both ends: the bundle lists its items and an item names
  // its bundle.
  EXPECT_EQ(ids_of(backend->get_product("demo-faro-eq")->included_in),
            std::vector<std::string>{"demo-costellazione-bundle"});
}

TEST(Library, SignedOutShowsInstalledProductsSignedInAddsTheLicences) {
  auto backend = test_support::simulated_backend();
  ASSERT_TRUE(backend->sign_in());
  auto library = backend->get_library();
  ASSERT_TRUE(library);
  EXPECT_EQ(library->session, core::Session(core::SessionSignedIn{"Utente demo", true}));
  EXPECT_EQ(ids_of(library->items),
            (std::vector<std::string>{"demo-brina-delay", "demo-cometa-synth", "demo-coro-antico",
                                      "demo-faro-eq", "demo-lampo-transient", "demo-nimbus-reverb",
                                      "demo-orbita-studio", "demo-prisma-beta",
                                      "demo-quiete-denoise", "demo-velluto-comp"}));
  auto nimbus =
      std::ranges::find(library->items, "demo-nimbus-reverb",
                        [](const core::LibraryItem& item) { return item.card.product_id; });
  // A revoked licence does not remove the product from the library; the entry stays and still
  // tells that it came from a purchase.
  EXPECT_EQ(nimbus->entitlement, core::EntitlementState::revoked);
  EXPECT_EQ(nimbus->license_source, core::EntitlementSource::purchase);
}

TEST(Views, WithoutAccountsDropEveryLink) {
  auto backend = test_support::simulated_backend({.mode = AccountMode::unavailable});
  auto home = backend->get_home();
  ASSERT_TRUE(home);
  EXPECT_EQ(home->hero[0].announcement_id, "ann-benvenuto");
  EXPECT_EQ(home->hero[0].link, std::nullopt);
  // A link to a product in the catalog survives without accounts, unlike the link of the first
  // announcement and the product's site address.
  EXPECT_EQ(home->hero[1].link,
            core::AnnouncementLink(core::AnnouncementProductLink{"demo-aurora-gate"}));
  auto page = backend->get_product("demo-aurora-gate");
  EXPECT_EQ(page->card.site_url, std::nullopt);
}

}  // namespace
}  // namespace harventa::backend
