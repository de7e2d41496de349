/*
 * Checks the page records field by field: media addresses, link removal, cards, detail pages and
 * announcement views. The tests share one context, a Windows x64 host at a fixed instant, and vary
 * two switches, links allowed and beta channel. Most products go through build_product_detail with
 * a catalog holding just themselves, so a single call covers the card and the parts added around
 * it.
 */
#include "views/product_views.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "harventa/core/rich_text.hpp"
#include "testing/catalog_builders.hpp"

namespace harventa::backend {
namespace {

using core::Arch;
using core::Os;
using test_support::artifact;
using test_support::instant;
using test_support::product;
using test_support::release;

// Ends in a slash because media_ref joins base and reference without adding one.
const std::string kMediaBase = "hvtmedia://localhost/";

ViewContext context(bool links_allowed = true, bool beta = false) {
  return {.media_base = kMediaBase,
          .host = test_support::windows_x64(),
          .now = instant("2026-10-23T12:00:00Z"),
          .beta_channel = beta,
          .offline = false,
          .links_allowed = links_allowed};
}

// The parsed form of plain text: one paragraph holding one run. The nested braces stand for the
// text, its blocks, the paragraph's content and the run.
core::RichText text_of(std::string text) {
  return {{core::RichParagraph{{core::RichTextRun{std::move(text)}}}}};
}

// Counts instead of searching, so an action offered twice fails as well as a missing one.
bool offers_site_page(const core::ProductCard& card) {
  return std::ranges::count(card.actions.secondary, core::SecondaryAction::view_on_site) == 1;
}

TEST(MediaRef, OnlyServiceReferencesGetAnAddressUnderTheBase) {
  core::ImageRef service{.reference = "media/" + std::string(64, 'a') + ".webp", .alt = "Icon"};
  core::ImageRef demo{.reference = "demo/aurora-gate/icon.png", .alt = "Icon"};
  EXPECT_EQ(media_ref(service, kMediaBase).url, kMediaBase + service.reference);
  EXPECT_EQ(media_ref(service, std::nullopt).url, std::nullopt);
  // With a base present, the demo reference still gets no address, so the prefix decides and not
  // the base alone.
  EXPECT_EQ(media_ref(demo, kMediaBase), (core::MediaRef{demo.reference, "Icon", std::nullopt}));
}

TEST(StripLinks, KeepsTheTextOfNestedLinksInPlace) {
  core::RichText text = core::parse_rich_text(
      "Read **the [manual](https://www.harventa.example/m)** now\n\n- "
      "[a](https://harventa.example/a) b");
  core::RichText stripped = strip_links(text);
  // The bold part holds two separate runs, since the link's content is spliced in and not joined
  // with the text before it. The list item shows the same for a link at the start.
  core::RichText expected{{
      core::RichParagraph{
          {core::RichTextRun{"Read "},
           core::RichStrong{{core::RichTextRun{"the "}, core::RichTextRun{"manual"}}},
           core::RichTextRun{" now"}}},
      core::RichList{false, {{core::RichTextRun{"a"}, core::RichTextRun{" b"}}}},
  }};
  EXPECT_EQ(stripped, expected);
}

// Empty releases must give empty lists and a reason on the actions, not an error.
TEST(ProductCard, ProductWithoutReleasesHasNoPlatformsCompatibilityOrChangelog) {
  core::ProductManifest plugin = product("lonely");
  core::ProductDetail detail =
      build_product_detail(plugin, {}, std::span(&plugin, 1), context(), {}, {});
  EXPECT_TRUE(detail.card.platforms.empty());
  EXPECT_TRUE(detail.compatibility.empty());
  EXPECT_TRUE(detail.changelog.empty());
  EXPECT_EQ(detail.card.actions.reason.code, core::ActionReasonCode::no_releases);
}

TEST(ProductCard, CopiesTheManifestAndShowsInstantsAsWritten) {
  core::ProductManifest plugin = product("aurora", "Aurora");
  plugin.listed_at = instant("2026-10-20T09:00:00.500Z");
  plugin.site_url = "https://www.harventa-demo.example/prodotti/aurora";
  plugin.access = core::ProductAccess::free;
  // The macOS build comes first and the Windows build exists just in a beta, yet the card names
  // both with Windows first, although this context has the beta channel off.
  std::vector releases{release("aurora", "1.0.0", {artifact(Os::macos, Arch::arm64)}),
                       release("aurora", "1.1.0-beta.1", {artifact(Os::windows, Arch::x64)})};
  core::ProductCard card = build_product_card(plugin, releases, context(), {});
  // The text comes back as written, trailing zeros of the fraction included, so the instant is not
  // reformatted on its way to the card.
  EXPECT_EQ(card.listed_at, "2026-10-20T09:00:00.500Z");
  EXPECT_EQ(card.platforms, (std::vector{Os::windows, Os::macos}));
  // The product was listed three days before the context's now, which earns the new badge; the
  // free one comes from its access.
  EXPECT_EQ(card.badges, (std::vector{core::Badge::new_, core::Badge::free}));
  EXPECT_EQ(card.icon.url, kMediaBase + "media/aurora/icon.png");
  EXPECT_EQ(card.site_url, plugin.site_url);
  EXPECT_TRUE(offers_site_page(card));
}

TEST(ProductDetail, CompatibilityHasOneRowPerBuildFromTheNewestVisibleRelease) {
  core::ProductManifest plugin = product("aurora");
  std::vector releases{
      release("aurora", "1.0.0",
              {artifact(Os::windows, Arch::x64), artifact(Os::macos, Arch::arm64, "12.0")}),
      release(
          "aurora", "1.2.0",
          {artifact(Os::windows, Arch::x64, "10.0.19041"), artifact(Os::macos, Arch::universal)}),
      release("aurora", "2.0.0-beta.1", {artifact(Os::windows, Arch::arm64)}),
  };
  releases[1].notes = "Faster.";
  core::ProductDetail detail =
      build_product_detail(plugin, releases, std::span(&plugin, 1), context(), {}, {});
  // Release 1.2.0 takes Windows x64 from 1.0.0 and adds macOS universal. The arm64 build is a
  // different pair, so its row still comes from 1.0.0. The beta's Windows arm64 build is absent
  // with the channel off, and the x64 row is the one for this host.
  std::vector<core::Compatibility> expected{
      {Os::windows, Arch::x64, "10.0.19041", "1.2.0", core::Channel::stable, true},
      {Os::macos, Arch::universal, std::nullopt, "1.2.0", core::Channel::stable, false},
      {Os::macos, Arch::arm64, "12.0", "1.0.0", core::Channel::stable, false},
  };
  EXPECT_EQ(detail.compatibility, expected);
  // All three releases are listed, the beta first, although the compatibility rows above leave it
  // out.
  ASSERT_EQ(detail.changelog.size(), 3u);
  EXPECT_EQ(detail.changelog[0].version, "2.0.0-beta.1");
  EXPECT_EQ(detail.changelog[1].notes, text_of("Faster."));
  EXPECT_EQ(detail.changelog[2].notes, std::nullopt);

  core::ProductDetail beta =
      build_product_detail(plugin, releases, std::span(&plugin, 1), context(true, true), {}, {});
  // With the channel on, the beta is the newest visible release, so its build leads the rows.
  EXPECT_EQ(beta.compatibility.front().arch, Arch::arm64);
  EXPECT_EQ(beta.compatibility.front().version, "2.0.0-beta.1");
}

TEST(ProductDetail, NoRowIsThisMachineWhenANewerReleaseTakesTheChosenBuild) {
  core::ProductManifest plugin = product("aurora");
  // Both releases offer Windows x64. The newer one asks for a system version the test host does
  // not meet, so the fitting choice is 1.0.0 while the single row belongs to 2.0.0, and that row
  // must stay unmarked.
  std::vector releases{release("aurora", "1.0.0"),
                       release("aurora", "2.0.0", {artifact(Os::windows, Arch::x64, "11.0")})};
  core::ProductDetail detail =
      build_product_detail(plugin, releases, std::span(&plugin, 1), context(), {}, {});
  ASSERT_EQ(detail.compatibility.size(), 1u);
  EXPECT_EQ(detail.compatibility[0].version, "2.0.0");
  EXPECT_FALSE(detail.compatibility[0].this_machine);
}

TEST(ProductDetail, BundleReferencesFollowTheCatalog) {
  std::vector catalog{product("bundle-a"), product("comp"), product("bundle-b"), product("eq")};
  catalog[0].kind = core::ProductKind::bundle;
  // The order differs from the catalog's and one identifier is unknown, so the expected list
  // proves both that the bundle's order is kept and that the gap is skipped.
  catalog[0].bundle_items = {"eq", "unknown", "comp"};
  catalog[2].kind = core::ProductKind::bundle;
  catalog[2].status = core::ProductStatus::draft;
  catalog[2].bundle_items = {"comp"};
  core::ProductDetail bundle = build_product_detail(catalog[0], {}, catalog, context(), {}, {});
  EXPECT_EQ(bundle.bundle_items,
            (std::vector<core::ProductRef>{{"eq", "Title of eq"}, {"comp", "Title of comp"}}));
  core::ProductDetail comp = build_product_detail(catalog[1], {}, catalog, context(), {}, {});
  // The containing bundles follow catalog order, and bundle-b is listed although its status is
  // draft.
  EXPECT_EQ(comp.included_in, (std::vector<core::ProductRef>{{"bundle-a", "Title of bundle-a"},
                                                             {"bundle-b", "Title of bundle-b"}}));
}

TEST(ProductDetail, WithoutAccountsEveryLinkBecomesText) {
  core::ProductManifest plugin = product("aurora");
  plugin.description = "See [manual](https://www.harventa.example/m)";
  plugin.site_url = "https://www.harventa-demo.example/prodotti/aurora";
  std::vector releases{release("aurora", "1.0.0")};
  releases[0].notes = "[Notes](https://www.harventa.example/n)";
  core::ProductDetail detail =
      build_product_detail(plugin, releases, std::span(&plugin, 1), context(false), {}, {});
  // The link's words stay as a run of their own after "See ", so no text is lost with the address.
  EXPECT_EQ(detail.description, (core::RichText{{core::RichParagraph{
                                    {core::RichTextRun{"See "}, core::RichTextRun{"manual"}}}}}));
  EXPECT_EQ(detail.changelog[0].notes, text_of("Notes"));
  // The address and the site action disappear together, since both follow the same flag.
  EXPECT_EQ(detail.card.site_url, std::nullopt);
  EXPECT_FALSE(offers_site_page(detail.card));
}

TEST(AnnouncementView, ExternalLinksNeedAccountsWhileProductLinksStay) {
  core::AnnouncementManifest external = test_support::announcement("sale", "2026-10-01T00:00:00Z");
  external.link = core::AnnouncementExternalLink{"https://www.harventa.example/sale"};
  external.ends_at = instant("2026-11-01T00:00:00.25Z");
  external.image = core::ImageRef{"media/banner.png", "Banner"};
  core::AnnouncementManifest product_news =
      test_support::announcement("new", "2026-10-01T00:00:00Z");
  product_news.link = core::AnnouncementProductLink{"aurora"};

  // The same external link is built with links allowed and then without, so the flag alone
  // explains the difference; the end instant and the image do not depend on it.
  EXPECT_EQ(build_announcement_view(external, kMediaBase, true).link, external.link);
  core::AnnouncementView without = build_announcement_view(external, kMediaBase, false);
  EXPECT_EQ(without.link, std::nullopt);
  EXPECT_EQ(without.ends_at, "2026-11-01T00:00:00.25Z");
  EXPECT_EQ(without.image->url, kMediaBase + "media/banner.png");
  // A link to a product is kept even with links off.
  EXPECT_EQ(build_announcement_view(product_news, kMediaBase, false).link, product_news.link);
}

}  // namespace
}  // namespace harventa::backend
