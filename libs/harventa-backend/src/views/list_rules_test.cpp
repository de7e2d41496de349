/*
 * Pins the rules that decide which items a list answer holds and in which order. Each test builds
 * manifests with the catalog builders, changes just the fields its rule reads, and compares the
 * resulting identifiers as ordered lists, so a wrong order fails as well as a wrong member. The
 * query cases first pass through normalise_query_text and card_platforms, because
 * catalog_query_matches takes text already normalised and platforms already worked out.
 */
#include "views/list_rules.hpp"

#include <gtest/gtest.h>

#include <map>

#include "testing/catalog_builders.hpp"

namespace harventa::backend {
namespace {

using core::EntitlementState;
using test_support::announcement;
using test_support::instant;
using test_support::product;

// The present for the window test; the announcements starts-now and ended-now sit exactly on it to
// fix both boundaries.
const core::UtcTimestamp kNow = instant("2026-10-23T12:00:00Z");

TEST(QueryText, IsTrimmedOfUnicodeSpaceAndLowerCasedWithoutFolding) {
  // The no-break space and the ideographic space lie outside ASCII, so a trim that knew ASCII
  // white space alone would leave both in place.
  EXPECT_EQ(normalise_query_text(" \t\u00A0Aurora GATE\u3000\n"), "aurora gate");
  EXPECT_EQ(normalise_query_text("ÉCHO"), "écho");
  EXPECT_EQ(normalise_query_text("\u2003 \u2003"), "");
  // One code point becomes two, i and a combining dot, and the UTF-8 text grows from two bytes to
  // three for that letter, so lower-casing cannot be done in place.
  EXPECT_EQ(lower_case("\u0130stanbul"), "i\u0307stanbul");
}

std::vector<std::string> ids(const std::vector<const core::AnnouncementManifest*>& shown) {
  std::vector<std::string> out;
  for (const auto* item : shown) out.push_back(item->announcement_id);
  return out;
}

TEST(VisibleAnnouncements, WindowAudienceAndOrder) {
  std::vector all{
      announcement("low-old", "2026-10-01T00:00:00Z", 10),
      announcement("starts-now", "2026-10-23T12:00:00Z", 10),
      announcement("high", "2026-09-01T00:00:00Z", 50),
      announcement("low-old-twin", "2026-10-01T00:00:00Z", 10),
      announcement("ended-now", "2026-10-01T00:00:00Z", 90),
      announcement("future", "2026-10-23T12:00:01Z", 90),
      announcement("english", "2026-10-01T00:00:00Z", 90),
      announcement("draft", "2026-10-01T00:00:00Z", 90),
      announcement("owners-no-product", "2026-10-01T00:00:00Z", 90),
      announcement("owners-of-owned", "2026-10-01T00:00:00Z", 5),
      announcement("owners-of-other", "2026-10-01T00:00:00Z", 90),
      announcement("beta", "2026-10-01T00:00:00Z", 1),
  };
  // The end is exclusive while the start is inclusive: with both instants equal to now, ended-now
  // is hidden and starts-now is shown.
  all[4].ends_at = kNow;
  all[6].language = core::AnnouncementLanguage::en;
  all[7].status = core::AnnouncementStatus::draft;
  // Three owner-only cases: index 8 is given no product and stays hidden, index 9 names an owned
  // product and shows, index 10 names one that is not owned and stays hidden.
  for (std::size_t i : {8u, 9u, 10u}) all[i].audience = core::AnnouncementAudience::product_owners;
  all[9].product_id = "owned";
  all[10].product_id = "other";
  all[11].audience = core::AnnouncementAudience::beta_channel;
  EntitlementOf entitlement_of = [](std::string_view id) {
    return id == "owned" ? EntitlementState::active : EntitlementState::not_owned;
  };

  // Priority 50 leads. Among the three of priority 10 the later start comes first, and the twins,
  // equal in both keys, keep their input order. Priority 5 closes the list.
  EXPECT_EQ(ids(visible_announcements(all, kNow, false, entitlement_of)),
            (std::vector<std::string>{"high", "starts-now", "low-old", "low-old-twin",
                                      "owners-of-owned"}));
  // With the channel on, the beta item joins with priority 1, the lowest here, so looking at the
  // last place is enough.
  EXPECT_EQ(ids(visible_announcements(all, kNow, true, entitlement_of)).back(), "beta");
}

// One row of the table: `name` labels a failure, and `expected` lists the matches in catalog
// order.
struct QueryCase {
  const char* name;
  core::CatalogQuery query;
  std::vector<std::string> expected;
};

TEST(CatalogQuery, EveryConditionMustHold) {
  std::vector catalog{product("aurora-gate", "Aurora Gate"),
                      product("brina", "Brina Écho"),
                      product("cometa", "Cometa"),
                      product("free-one", "Free One"),
                      product("revoked-free", "Revoked Free"),
                      product("pending", "Pending")};
  catalog[1].summary = "A tape delay";
  catalog[1].kind = core::ProductKind::standalone;
  catalog[1].category = core::Category::delay;
  // The capital in Space matters: tags are compared as stored against lower-cased query text, so
  // the query "space" finds nothing while "synth" matches.
  catalog[2].tags = {"Space", "synth"};
  catalog[2].formats = {core::PluginFormat::clap};
  catalog[3].access = core::ProductAccess::free;
  catalog[4].access = core::ProductAccess::free;
  std::map<std::string, EntitlementState> states{
      {"aurora-gate", EntitlementState::active},
      {"brina", EntitlementState::signed_out},
      {"cometa", EntitlementState::not_owned},
      {"free-one", EntitlementState::not_owned},
      {"revoked-free", EntitlementState::revoked},
      {"pending", EntitlementState::pending_verification}};
  std::map<std::string, std::vector<core::ReleaseManifest>> releases;
  releases["aurora-gate"] = {test_support::release("aurora-gate", "1.0.0")};
  releases["brina"] = {
      test_support::release("brina", "1.0.0",
                            {test_support::artifact(core::Os::windows, core::Arch::x64),
                             test_support::artifact(core::Os::macos, core::Arch::universal)})};

  using core::OwnershipFilter;
  // In the licence rows, revoked-free matches through its free access, not through ownership. A
  // signed-out product counts as not owned, while revoked and pending ones are neither owned nor
  // not owned. In the last row brina passes the text and Windows conditions and fails on
  // ownership.
  std::vector<QueryCase> cases{
      {"no condition",
       {},
       {"aurora-gate", "brina", "cometa", "free-one", "revoked-free", "pending"}},
      {"title in any case", {.text = "gate"}, {"aurora-gate"}},
      {"summary", {.text = "tape"}, {"brina"}},
      {"identifier", {.text = "free-"}, {"free-one"}},
      {"tag as stored", {.text = "synth"}, {"cometa"}},
      {"capital tag not by lower case", {.text = "space"}, {}},
      {"accent is not folded", {.text = "echo"}, {}},
      {"accented capital", {.text = "écho"}, {"brina"}},
      {"kind", {.kinds = {core::ProductKind::standalone}}, {"brina"}},
      {"os", {.os = {core::Os::macos}}, {"brina"}},
      {"format", {.formats = {core::PluginFormat::clap}}, {"cometa"}},
      {"category", {.categories = {core::Category::delay}}, {"brina"}},
      {"owned or free",
       {.license = {OwnershipFilter::owned, OwnershipFilter::free}},
       {"aurora-gate", "free-one", "revoked-free"}},
      {"owned or not",
       {.license = {OwnershipFilter::owned, OwnershipFilter::not_owned}},
       {"aurora-gate", "brina", "cometa", "free-one"}},
      {"all conditions",
       {.text = "a", .os = {core::Os::windows}, .license = {OwnershipFilter::owned}},
       {"aurora-gate"}},
  };
  for (const QueryCase& c : cases) {
    std::string text = normalise_query_text(c.query.text);
    std::vector<std::string> matched;
    for (const core::ProductManifest& item : catalog) {
      // The entry borrows this vector as a span, so it must live until the match is done. Indexing
      // the map gives products without releases an empty list, hence no platforms.
      std::vector<core::Os> platforms = card_platforms(releases[item.product_id]);
      CatalogEntry entry{.product = &item, .platforms = platforms};
      entry.state.entitlement = states[item.product_id];
      if (catalog_query_matches(entry, c.query, text)) matched.push_back(item.product_id);
    }
    EXPECT_EQ(matched, c.expected) << c.name;
  }
}

// Sorts pointers into the caller's catalog, which itself stays in its original order and can be
// reused for the next sort.
std::vector<std::string> sorted_ids(const std::vector<core::ProductManifest>& catalog,
                                    core::CatalogSort sort) {
  std::vector<const core::ProductManifest*> products;
  for (const auto& item : catalog) products.push_back(&item);
  sort_catalog(products, sort);
  std::vector<std::string> out;
  for (const auto* product : products) out.push_back(product->product_id);
  return out;
}

TEST(CatalogOrder, ArchivedLastThenTitleOrNewest) {
  std::vector catalog{product("old-archived", "Alpha"), product("b-lower", "beta"),
                      product("b-upper", "Beta"),       product("unlisted", "Aaa"),
                      product("late", "Zeta"),          product("late-twin", "Omega")};
  // Its title would put it second and its listing instant first, so the last place in both orders
  // shows that the archived rule outranks either key.
  catalog[0].status = core::ProductStatus::archived;
  catalog[0].listed_at = instant("2026-12-01T00:00:00Z");
  // Without a listing instant the product sorts after the dated ones under newest, yet before the
  // archived one.
  catalog[3].listed_at.reset();
  catalog[4].listed_at = instant("2026-10-01T00:00:00.5Z");
  catalog[5].listed_at = instant("2026-10-01T00:00:00.5Z");

  // Here beta and Beta are equal once lower-cased, so the stable sort keeps b-lower first, as in
  // the catalog.
  EXPECT_EQ(sorted_ids(catalog, core::CatalogSort::title),
            (std::vector<std::string>{"unlisted", "b-lower", "b-upper", "late-twin", "late",
                                      "old-archived"}));
  // Equal instants fall back to the stored titles: Omega precedes Zeta, and Beta precedes beta
  // because the byte of B is smaller than that of b.
  EXPECT_EQ(sorted_ids(catalog, core::CatalogSort::newest),
            (std::vector<std::string>{"late-twin", "late", "b-upper", "b-lower", "unlisted",
                                      "old-archived"}));
}

}  // namespace
}  // namespace harventa::backend
