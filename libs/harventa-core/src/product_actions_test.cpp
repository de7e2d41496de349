/*
 * Checks the derived product actions with tables of cases, then recency and badges. Each action
 * case starts from the same paid plug-in, changes a few fields and compares the complete result,
 * so an unexpected side action or version also fails. The tables are split by entitlement and
 * download phase, with a last one for unlisted, archived, revoked, pending and bundled products.
 * The product ids refer to one shared list of releases, whose versions and system requirements
 * explain the expected reasons.
 */
#include "harventa/core/product_actions.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "testing/release_fixtures.hpp"

namespace harventa::core {
namespace {

using test_support::artifact;
using test_support::host;
using test_support::release;
using A = PrimaryAction;
using R = ActionReasonCode;
using S = ProductState;
using Sec = SecondaryAction;
using E = EntitlementState;

// Built once and kept for the whole run, so an input that merely refers to the list stays valid.
// The newest release stands last for "fits" but first for "beta-only", which shows that versions
// decide and not positions.
const std::vector<ReleaseManifest>& releases() {
  static const std::vector<ReleaseManifest> all = {
      release("fits", "1.0.0", {artifact(Os::windows, Arch::x64)}),
      release("fits", "1.1.0", {artifact(Os::windows, Arch::x64)}),
      release("mac-only", "1.0.0", {artifact(Os::macos, Arch::universal)}),
      release("beta-only", "0.9.0-beta.2", {artifact(Os::windows, Arch::x64)}, Channel::beta),
      release("beta-only", "0.9.0-beta.1", {artifact(Os::windows, Arch::x64)}, Channel::beta),
      release("older-fits", "1.5.0", {artifact(Os::windows, Arch::x64)}),
      release("older-fits", "2.0.0", {artifact(Os::windows, Arch::x64, "11")}),
      release("too-old", "1.0.0", {artifact(Os::windows, Arch::x64, "11.0")}),
      release("stable-needs-newer-os", "1.0.0", {artifact(Os::windows, Arch::x64, "11")}),
      release("stable-needs-newer-os", "1.1.0-rc.1", {artifact(Os::windows, Arch::x64)},
              Channel::beta),
  };
  return all;
}

// The baseline of the tables: a published plug-in with a site page, neither owned nor installed,
// on an x64 Windows 10 host. Releases that ask for "11" or "11.0" are therefore too new for it,
// and "fits" offers 1.1.0.
ProductActionInput paid_plugin(const char* product_id = "fits") {
  ProductActionInput in;
  in.product_id = product_id;
  in.releases = releases();
  in.host = host(Os::windows, HostArch::x64, "10.0.19045");
  in.entitlement = E::not_owned;
  in.status = ProductStatus::published;
  in.kind = ProductKind::plugin;
  in.access = ProductAccess::paid;
  in.site_link = true;
  return in;
}

// Takes the reason before the side actions, unlike the result it builds. In the tables the last
// three arguments are the side actions, the installed version and the available version, and an
// empty pair of braces means none.
ProductActions actions(S state, A action, bool enabled, ActionReason reason,
                       std::vector<Sec> secondary, std::optional<std::string> installed,
                       std::optional<std::string> available) {
  return {state, {action, enabled}, std::move(secondary), reason, installed, available};
}

ActionReason because(R code) { return {.code = code}; }

// The change is applied to a fresh baseline, and the name labels a failure.
struct ActionCase {
  const char* name;
  std::function<void(ProductActionInput&)> change;
  ProductActions expected;
};

void run(const std::vector<ActionCase>& cases) {
  for (const ActionCase& c : cases) {
    // A new input for each case keeps one row's changes out of the next.
    ProductActionInput in = paid_plugin();
    c.change(in);
    // EXPECT rather than ASSERT, so the remaining rows still run after a mismatch.
    EXPECT_EQ(derive_product_actions(in), c.expected) << c.name;
  }
}

// Also removes the site page, so rows built on it expect no view_on_site unless they set the link
// again.
auto owned(const char* product_id = "fits") {
  return [product_id](ProductActionInput& in) {
    in.product_id = product_id;
    in.entitlement = E::active;
    in.site_link = false;
  };
}

// value() throws on text that does not parse, so a mistyped version cannot pass unnoticed.
SemanticVersion v(const char* text) { return parse_strict_semver(text).value(); }

TEST(DeriveProductActions, NotOwnedProducts) {
  // In the paid rows view_on_site is missing although the page exists, because buy_on_site is the
  // main action and covers it. Without a page the same action remains but is disabled.
  run({
      {"paid, not owned", [](auto&) {},
       actions(S::not_owned, A::buy_on_site, true, because(R::not_owned), {}, {}, "1.1.0")},
      {"paid, no site page", [](auto& in) { in.site_link = false; },
       actions(S::not_owned, A::buy_on_site, false, because(R::no_site_page), {}, {}, "1.1.0")},
      {"paid, signed out", [](auto& in) { in.entitlement = E::signed_out; },
       actions(S::ownership_unknown, A::buy_on_site, true, because(R::signed_out), {Sec::sign_in},
               {}, "1.1.0")},
      {"free, signed out",
       [](auto& in) {
         // Signing in is the main action here, so it is dropped from the side actions, while
         // view_on_site stays.
         in.access = ProductAccess::free;
         in.entitlement = E::signed_out;
       },
       actions(S::ownership_unknown, A::sign_in, true, because(R::signed_out), {Sec::view_on_site},
               {}, "1.1.0")},
      {"free, not claimed", [](auto& in) { in.access = ProductAccess::free; },
       actions(S::not_owned, A::claim_free, true, because(R::not_claimed), {Sec::view_on_site}, {},
               "1.1.0")},
      {"free, not claimed, offline",
       [](auto& in) {
         in.access = ProductAccess::free;
         // Differs from the row before only in being offline: the action stays claim_free, but it
         // is disabled and the reason changes.
         in.offline = true;
       },
       actions(S::not_owned, A::claim_free, false, because(R::offline), {Sec::view_on_site}, {},
               "1.1.0")},
      {"paid, offline", [](auto& in) { in.offline = true; },
       actions(S::not_owned, A::buy_on_site, false, because(R::offline), {}, {}, "1.1.0")},
      {"account unavailable", [](auto& in) { in.entitlement = E::account_unavailable; },
       actions(S::ownership_unknown, A::account_unavailable, false, because(R::account_unavailable),
               {Sec::view_on_site}, {}, "1.1.0")},
      {"no releases at all", [](auto& in) { in.product_id = "unreleased"; },
       actions(S::not_compatible, A::not_compatible, false, because(R::no_releases),
               {Sec::view_on_site}, {}, {})},
      {"no build for this OS, offline keeps the reason",
       [](auto& in) {
         // Nothing fits, so the action is already disabled and being offline must not hide the
         // more useful reason.
         in.product_id = "mac-only";
         in.offline = true;
       },
       actions(S::not_compatible, A::not_compatible, false,
               {.code = R::no_build_for_os, .os = Os::windows}, {Sec::view_on_site}, {}, {})},
      {"installed standalone, not owned",
       [](auto& in) {
         // The state follows the versions, 1.0.0 against 1.1.0, while the main action follows the
         // missing entitlement. All side actions apply except view_on_site, which buy_on_site
         // covers.
         in.kind = ProductKind::standalone;
         in.installed_version = v("1.0.0");
         in.entitlement = E::signed_out;
       },
       actions(S::updatable, A::buy_on_site, true, because(R::signed_out),
               {Sec::sign_in, Sec::open, Sec::uninstall}, "1.0.0", "1.1.0")},
  });
}

TEST(DeriveProductActions, OwnedProducts) {
  // Chains two changes, with the second able to override the first. Both are captured by value,
  // since the returned function is called after `then` has returned.
  auto then = [](auto first, auto second) {
    return [=](ProductActionInput& in) {
      first(in);
      second(in);
    };
  };
  // For "older-fits" the newest release, 2.0.0, needs a newer system, so 1.5.0 is the version on
  // offer; an installed 2.0.0-beta.1 therefore counts as newer. For "stable-needs-newer-os" a beta
  // would fit, which makes beta_only the reason.
  run({
      {"no Windows build", owned("mac-only"),
       actions(S::not_compatible, A::not_compatible, false,
               {.code = R::no_build_for_os, .os = Os::windows}, {}, {}, {})},
      {"no build for arm64",
       then(owned("fits"), [](auto& in) { in.host = host(Os::windows, HostArch::arm64, "10"); }),
       actions(S::not_compatible, A::not_compatible, false,
               {.code = R::architecture_not_supported, .arch = HostArch::arm64}, {}, {}, {})},
      {"OS too old, as the manifest wrote it", owned("too-old"),
       actions(S::not_compatible, A::not_compatible, false,
               {.code = R::os_too_old, .required = "11.0"}, {}, {}, {})},
      {"ready to install", owned(),
       actions(S::owned, A::install, true, because(R::ready_to_install), {}, {}, "1.1.0")},
      {"ready to install, offline", then(owned(), [](auto& in) { in.offline = true; }),
       actions(S::owned, A::install, false, because(R::offline), {}, {}, "1.1.0")},
      {"plug-in update", then(owned(), [](auto& in) { in.installed_version = v("1.0.0"); }),
       actions(S::updatable, A::update, true, because(R::update_available), {Sec::uninstall},
               "1.0.0", "1.1.0")},
      {"standalone update",
       then(owned(),
            [](auto& in) {
              // A standalone product can be opened, so open joins the side actions while the main
              // action is update. The plug-in row above gets only uninstall.
              in.kind = ProductKind::standalone;
              in.installed_version = v("1.0.0");
            }),
       actions(S::updatable, A::update, true, because(R::update_available),
               {Sec::open, Sec::uninstall}, "1.0.0", "1.1.0")},
      {"plug-in up to date", then(owned(), [](auto& in) { in.installed_version = v("1.1.0"); }),
       actions(S::installed, A::installed, false, because(R::up_to_date), {Sec::uninstall}, "1.1.0",
               "1.1.0")},
      {"standalone up to date, opens offline",
       then(owned(),
            [](auto& in) {
              // With nothing to update, open becomes the main action and leaves the side actions.
              // It does not depend on a connection, so being offline changes neither the button
              // nor the reason.
              in.kind = ProductKind::standalone;
              in.installed_version = v("1.1.0");
              in.site_link = true;
              in.offline = true;
            }),
       actions(S::installed, A::open, true, because(R::up_to_date),
               {Sec::uninstall, Sec::view_on_site}, "1.1.0", "1.1.0")},
      {"beta installed above the newest stable",
       then(owned("older-fits"), [](auto& in) { in.installed_version = v("2.0.0-beta.1"); }),
       actions(S::installed, A::installed, false, because(R::installed_is_newer), {Sec::uninstall},
               "2.0.0-beta.1", "1.5.0")},
      {"installed without a fitting release",
       then(owned("mac-only"), [](auto& in) { in.installed_version = v("1.0.0"); }),
       actions(S::installed, A::installed, false, {.code = R::no_build_for_os, .os = Os::windows},
               {Sec::uninstall}, "1.0.0", {})},
      {"only betas, stable channel", owned("beta-only"),
       actions(S::not_compatible, A::not_compatible, false, because(R::beta_only), {}, {}, {})},
      {"only betas, beta channel",
       then(owned("beta-only"), [](auto& in) { in.beta_allowed = true; }),
       actions(S::owned, A::install, true, because(R::ready_to_install), {}, {}, "0.9.0-beta.2")},
      {"a fitting beta while the stable one needs a newer OS", owned("stable-needs-newer-os"),
       actions(S::not_compatible, A::not_compatible, false, because(R::beta_only), {}, {}, {})},
      {"only the older stable release fits", owned("older-fits"),
       actions(S::owned, A::install, true, because(R::ready_to_install), {}, {}, "1.5.0")},
  });
}

TEST(DeriveProductActions, OwnedProductsWithADownload) {
  // Builds an owned product in a given phase, online and fitting unless told otherwise.
  auto owned_in_phase = [](DownloadPhase phase, const char* product = "fits",
                           bool offline = false) {
    return [=](ProductActionInput& in) {
      // Has to run first: it switches the site link off, and the next line switches it on again.
      owned(product)(in);
      in.site_link = true;
      in.download_phase = phase;
      in.offline = offline;
    };
  };
  using P = DownloadPhase;
  // Expected in every phase before verification; the verifying and installing rows keep only
  // view_on_site.
  const std::vector<Sec> cancel_and_site = {Sec::cancel_download, Sec::view_on_site};
  // Offline, a running download can still be paused, but a paused one cannot be resumed. The
  // failed row has no build for Windows, so retry is disabled while the reason remains
  // download_failed.
  run({
      {"queued", owned_in_phase(P::queued),
       actions(S::owned, A::queued, false, because(R::queued), cancel_and_site, {}, "1.1.0")},
      {"downloading, offline", owned_in_phase(P::downloading, "fits", true),
       actions(S::owned, A::pause, true, because(R::download_in_progress), cancel_and_site, {},
               "1.1.0")},
      {"paused", owned_in_phase(P::paused),
       actions(S::owned, A::resume, true, because(R::download_paused), cancel_and_site, {},
               "1.1.0")},
      {"paused, offline", owned_in_phase(P::paused, "fits", true),
       actions(S::owned, A::resume, false, because(R::offline), cancel_and_site, {}, "1.1.0")},
      {"failed without a fitting release", owned_in_phase(P::failed, "mac-only"),
       actions(S::not_compatible, A::retry, false, because(R::download_failed), cancel_and_site, {},
               {})},
      {"verifying", owned_in_phase(P::verifying),
       actions(S::owned, A::verifying, false, because(R::verifying), {Sec::view_on_site}, {},
               "1.1.0")},
      {"installing", owned_in_phase(P::installing),
       actions(S::owned, A::installing, false, because(R::installing), {Sec::view_on_site}, {},
               "1.1.0")},
  });
}

TEST(DeriveProductActions, UnlistedArchivedRevokedPendingAndBundles) {
  // An owned product with 1.0.0 installed and, from the baseline, a site page. As published it
  // would offer update, uninstall and view_on_site, so the empty lists for draft, scheduled and
  // hidden show that the status comes first.
  auto installed_owned_linked = [](ProductStatus status) {
    return [=](ProductActionInput& in) {
      in.status = status;
      in.entitlement = E::active;
      in.installed_version = v("1.0.0");
    };
  };
  // Archiving affects only those who do not own the product: the owner's row still offers the
  // update.
  run({
      {"draft", installed_owned_linked(ProductStatus::draft),
       actions(S::unavailable, A::unavailable, false, because(R::not_listed), {}, "1.0.0",
               "1.1.0")},
      {"scheduled", installed_owned_linked(ProductStatus::scheduled),
       actions(S::unavailable, A::unavailable, false, because(R::not_listed), {}, "1.0.0",
               "1.1.0")},
      {"hidden", installed_owned_linked(ProductStatus::hidden),
       actions(S::unavailable, A::unavailable, false, because(R::not_listed), {}, "1.0.0",
               "1.1.0")},
      {"archived, owned, behaves as published", installed_owned_linked(ProductStatus::archived),
       actions(S::updatable, A::update, true, because(R::update_available),
               {Sec::uninstall, Sec::view_on_site}, "1.0.0", "1.1.0")},
      {"archived, not owned, not installed", [](auto& in) { in.status = ProductStatus::archived; },
       actions(S::unavailable, A::unavailable, false, because(R::archived), {Sec::view_on_site}, {},
               "1.1.0")},
      {"archived, not owned, installed",
       [](auto& in) {
         // The newer 1.1.0 makes the state updatable, yet no update is offered without ownership.
         // A plug-in cannot be opened, so the main action is the disabled installed.
         in.status = ProductStatus::archived;
         in.installed_version = v("1.0.0");
       },
       actions(S::updatable, A::installed, false, because(R::archived),
               {Sec::uninstall, Sec::view_on_site}, "1.0.0", "1.1.0")},
      {"archived, not owned, no fitting build",
       [](auto& in) {
         // The state tells that no build fits, but the reason is archived and not no_build_for_os.
         in.status = ProductStatus::archived;
         in.product_id = "mac-only";
       },
       actions(S::not_compatible, A::unavailable, false, because(R::archived), {Sec::view_on_site},
               {}, {})},
      {"revoked, installed",
       [](auto& in) {
         // The baseline's site page is taken away, which leaves uninstall as the only side action.
         in.entitlement = E::revoked;
         in.installed_version = v("1.0.0");
         in.site_link = false;
       },
       actions(S::revoked, A::license_revoked, false, because(R::revoked), {Sec::uninstall},
               "1.0.0", "1.1.0")},
      {"pending verification, standalone installed",
       [](auto& in) {
         // Standalone and installed, so open is offered beside the site page; uninstall is not,
         // unlike in the revoked row.
         in.entitlement = E::pending_verification;
         in.kind = ProductKind::standalone;
         in.installed_version = v("1.1.0");
       },
       actions(S::pending_verification, A::pending_verification, false,
               because(R::pending_verification), {Sec::open, Sec::view_on_site}, "1.1.0", "1.1.0")},
      {"owned bundle",
       [](auto& in) {
         // The installed version is set on purpose and must not appear in the result. The
         // available version is empty too, because no release is looked up for a bundle.
         in.kind = ProductKind::bundle;
         in.entitlement = E::active;
         in.installed_version = v("1.0.0");
       },
       actions(S::owned, A::view_included, true, because(R::bundle_includes_products),
               {Sec::view_on_site}, {}, {})},
      {"owned bundle, offline",
       [](auto& in) {
         // The main action view_included works offline, so nothing differs from the online row.
         in.kind = ProductKind::bundle;
         in.entitlement = E::active;
         in.offline = true;
       },
       actions(S::owned, A::view_included, true, because(R::bundle_includes_products),
               {Sec::view_on_site}, {}, {})},
      {"bundle, not owned, never installed",
       [](auto& in) {
         // The installed version is ignored here as well; otherwise the state would not be
         // not_owned.
         in.kind = ProductKind::bundle;
         in.installed_version = v("1.0.0");
       },
       actions(S::not_owned, A::buy_on_site, true, because(R::not_owned), {}, {}, {})},
      {"bundle, signed out",
       [](auto& in) {
         in.kind = ProductKind::bundle;
         in.entitlement = E::signed_out;
       },
       actions(S::ownership_unknown, A::buy_on_site, true, because(R::signed_out), {Sec::sign_in},
               {}, {})},
      {"archived bundle, not owned",
       [](auto& in) {
         // No releases are looked up for a bundle, so there is no compatibility reason and the
         // state is unavailable rather than not_compatible.
         in.kind = ProductKind::bundle;
         in.status = ProductStatus::archived;
       },
       actions(S::unavailable, A::unavailable, false, because(R::archived), {Sec::view_on_site}, {},
               {})},
  });
}

// Sets only the fields that badges and recency read, along with an id.
ProductManifest product(ProductAccess access, ProductStatus status,
                        std::optional<const char*> listed_at) {
  ProductManifest built;
  built.product_id = "p";
  built.access = access;
  built.status = status;
  if (listed_at) built.listed_at = parse_rfc3339_utc(*listed_at).value();
  return built;
}

// One rule for new products and for news.
TEST(IsRecent, CountsThirtyDaysBackFromNowWithFractionsOfASecond) {
  const UtcTimestamp now = parse_rfc3339_utc("2026-10-23T12:00:00Z").value();
  struct Case {
    const char* instant;
    bool recent;
  };
  // September has 30 days, so noon on 23 September is exactly the limit and still counts. Half a
  // second earlier counts too, as only whole seconds are measured, but a full second does not. Any
  // instant after now fails, even by a millisecond.
  for (const Case& c :
       {Case{"2026-10-23T12:00:00Z", true}, Case{"2026-09-23T12:00:00Z", true},
        Case{"2026-09-23T11:59:59Z", false}, Case{"2026-09-23T11:59:59.500Z", true},
        Case{"2026-10-23T12:00:01Z", false}, Case{"2026-10-23T12:00:00.001Z", false}}) {
    // The same table is run through both functions, which must agree on each instant.
    EXPECT_EQ(is_recent(parse_rfc3339_utc(c.instant).value(), now), c.recent) << c.instant;
    EXPECT_EQ(
        is_recently_listed(product(ProductAccess::paid, ProductStatus::published, c.instant), now),
        c.recent)
        << c.instant;
  }
  EXPECT_FALSE(is_recently_listed(
      product(ProductAccess::paid, ProductStatus::published, std::nullopt), now));
}

TEST(ProductBadges, ComeInTheOrderNewBetaFreeArchived) {
  const UtcTimestamp now = parse_rfc3339_utc("2026-10-23T12:00:00Z").value();
  // The stable release belongs to "q" and must not affect the answer for "p".
  const std::vector<ReleaseManifest> betas = {
      release("p", "1.0.0-beta.1", {artifact(Os::windows, Arch::x64)}, Channel::beta),
      release("q", "1.0.0", {artifact(Os::windows, Arch::x64)})};
  // The stable 0.9.0 is older than the beta and listed after it, yet it is enough to make the
  // answer false.
  const std::vector<ReleaseManifest> with_stable = {
      release("p", "1.0.0-beta.1", {artifact(Os::windows, Arch::x64)}, Channel::beta),
      release("p", "0.9.0", {artifact(Os::windows, Arch::x64)})};
  // There is no release of "p" here, which must not count as having only betas.
  const std::vector<ReleaseManifest> others_only = {
      release("q", "1.0.0-beta.1", {artifact(Os::windows, Arch::x64)}, Channel::beta)};

  EXPECT_TRUE(has_only_beta_releases("p", betas));
  EXPECT_FALSE(has_only_beta_releases("p", with_stable));
  EXPECT_FALSE(has_only_beta_releases("p", others_only));

  // Listed 22 days before now, so it qualifies for each badge except beta, which depends on the
  // argument.
  const auto new_free_archived =
      product(ProductAccess::free, ProductStatus::archived, "2026-10-01T00:00:00Z");
  EXPECT_EQ(product_badges(new_free_archived, true, now),
            (std::vector{Badge::new_, Badge::beta, Badge::free, Badge::archived}));
  // Leaving out beta does not change the order of the others.
  EXPECT_EQ(product_badges(new_free_archived, false, now),
            (std::vector{Badge::new_, Badge::free, Badge::archived}));
  const auto old_paid =
      product(ProductAccess::paid, ProductStatus::published, "2025-01-01T00:00:00Z");
  // Listed long ago, paid and published: no badge applies until the caller reports that only betas
  // exist.
  EXPECT_EQ(product_badges(old_paid, false, now), std::vector<Badge>{});
  EXPECT_EQ(product_badges(old_paid, true, now), std::vector{Badge::beta});
}

}  // namespace
}  // namespace harventa::core
