/*
 * Brings the launcher's state in line with its sources: the download engine, the catalog and the
 * account. sync_demo_state runs the whole round: finished downloads become installs, then the
 * catalog is read again, then the library if it is too old. A new catalog snapshot leads to
 * rebuild_catalog, which derives the indexes, summaries and sorted lists from it. The account's
 * status decides whose name is shown, and losing the session stops downloads and drops the
 * library.
 */
#include <algorithm>

#include "demo_launcher.hpp"
#include "list_rules.hpp"

namespace harventa::backend {
namespace {

// Five minutes. Other callers of refresh_library may pass a shorter age.
constexpr std::uint64_t kLibraryMaxAgeMs = 300'000;
constexpr std::string_view kFallbackDisplayName = "HARVENTA";

}  // namespace

core::CatalogStatus catalog_status_of(const cloud::CatalogState& state) {
  return {
      .origin = state.origin,
      .connection = state.connection,
      .fetched_at = state.fetched_at,
      .checked_at = state.checked_at,
      .revision = state.revision,
      .environment = state.environment
                         ? std::optional(std::string(core::enum_name(*state.environment)))
                         : std::nullopt,
      .api_base = state.api_base,
      .dropped_items = state.dropped_items,
      .refreshing = state.refreshing,
  };
}

void DemoLauncher::sync_demo_state() {
  std::uint64_t now = clock_->now_ms();
  // Without a package engine a finished download is noted in installed_ alone and is not recorded
  // in the installs file here.
  const bool keeps_installs = package_engine_ && installs_file_;
  for (const core::CompletedDownload& done : downloads_->bring_up_to_date(now, is_offline())) {
    if (package_engine_) package_installs_.insert(done.product_id);
    if (keeps_installs) installs_file_->record(done.product_id, done.version);
    installed_.insert_or_assign(done.product_id, done.version);
  }
  if (keeps_installs) installs_file_->keep_written();
  refresh_catalog_state();
  refresh_library(kLibraryMaxAgeMs);
}

void DemoLauncher::refresh_catalog_state() {
  cloud::CatalogState state = catalog_->catalog_state();
  catalog_status_ = catalog_status_of(state);
  if (clock_follows_system_) set_demo_clock_to_system_time();
  // Compares the snapshot pointers, not their contents, so the usual call ends here cheaply. The
  // status and clock above are renewed even when the snapshot is the same.
  if (state.contents == contents_) return;
  contents_ = std::move(state.contents);
  announcements_ = contents_->announcements;
  rebuild_catalog(switches_.large_catalog);
}

void DemoLauncher::set_demo_clock_to_system_time() {
  demo_clock_ = core::format_rfc3339_utc(static_cast<std::int64_t>(core::now_unix_seconds()));
}

// products_ must be complete before the steps below: product_index_ stores positions in it and the
// sorted lists store pointers to its elements. Adding or moving a product later would leave those
// pointing at the wrong place, so a change means a full rebuild.
void DemoLauncher::rebuild_catalog(bool large_catalog) {
  switches_.large_catalog = large_catalog;
  products_ = contents_->products;
  std::vector<core::ReleaseManifest> releases = core::filter_releases_in_rollout(
      contents_->releases, contents_->rollout_percents, installation_id_);
  if (large_catalog) {
    // Made at the first use and kept, so switching back and forth does not generate it again.
    if (!large_catalog_) large_catalog_ = make_large_catalog_();
    products_.insert(products_.end(), large_catalog_->products.begin(),
                     large_catalog_->products.end());
    releases.insert(releases.end(), large_catalog_->releases.begin(),
                    large_catalog_->releases.end());
  }
  product_index_.clear();
  bundles_including_.clear();
  for (std::size_t i = 0; i < products_.size(); ++i) {
    const core::ProductManifest& product = products_[i];
    // With a repeated id the first product keeps the index entry, so a product of the snapshot
    // wins over one appended from the large catalog.
    product_index_.try_emplace(product.product_id, i);
    if (product.kind != core::ProductKind::bundle) continue;
    for (const std::string& item : product.bundle_items) {
      // The reverse of bundle_items: a bundle "b" with items "x" and "y" is entered under both "x"
      // and "y".
      bundles_including_[item].push_back(product.product_id);
    }
  }
  releases_by_product_.clear();
  for (core::ReleaseManifest& release : releases) {
    releases_by_product_[release.product_id].push_back(std::move(release));
  }
  // Runs parallel to products_: summary i belongs to product i, so a position from product_index_
  // fits both.
  release_summaries_.clear();
  release_summaries_.reserve(products_.size());
  for (const core::ProductManifest& product : products_) {
    release_summaries_.push_back(summarise_releases(product, releases_of(product.product_id)));
  }
  release_fits_.reset();
  catalog_by_newest_.clear();
  for (const core::ProductManifest& product : products_) {
    if (is_listed(product)) catalog_by_newest_.push_back(&product);
  }
  catalog_by_title_ = catalog_by_newest_;
  sort_catalog(catalog_by_newest_, core::CatalogSort::newest);
  sort_catalog(catalog_by_title_, core::CatalogSort::title);
}

void DemoLauncher::forget_library() {
  library_.clear();
  library_fetched_at_.reset();
  library_name_.reset();
}

void DemoLauncher::stop_downloads() { downloads_->stop_all(); }

void DemoLauncher::sync_account_session() {
  if (!account_) return;
  cloud::AccountStatus status = account_->current_account();
  switch (status.kind) {
    case cloud::AccountStatus::Kind::SignedIn:
      // The library's name comes first, then the email of the status, then the fallback. Before
      // the first library fetch only the last two are available.
      signed_in_name_ = library_name_  ? *library_name_
                        : status.email ? *status.email
                                       : std::string(kFallbackDisplayName);
      expired_name_.reset();
      break;
    case cloud::AccountStatus::Kind::SignedOut:
      // Only the step from signed in to signed out stops downloads; later syncs in the same state
      // do not.
      if (signed_in_name_) stop_downloads();
      signed_in_name_.reset();
      expired_name_.reset();
      forget_library();
      break;
    case cloud::AccountStatus::Kind::Expired:
      if (signed_in_name_) {
        stop_downloads();
        expired_name_ = std::move(signed_in_name_);
        // A moved-from optional still holds a value, so without this reset the account would go on
        // counting as signed in.
        signed_in_name_.reset();
      } else if (!expired_name_) {
        // The session expired before a name was seen. expired_name_ is set all the same, so a
        // value in it does not prove that the name is known.
        expired_name_ = std::string();
      }
      forget_library();
      break;
  }
}

void DemoLauncher::refresh_library(std::uint64_t max_age_ms) {
  if (!account_) return;
  sync_account_session();
  if (!signed_in_name_) return;
  std::uint64_t now = clock_->now_ms();
  if (library_fetched_at_ &&
      (now > *library_fetched_at_ ? now - *library_fetched_at_ : 0) < max_age_ms) {
    return;
  }
  auto library = account_->fetch_library();
  if (!library) {
    auto kind = library.error().kind;
    if (kind == cloud::SessionError::Kind::NotSignedIn ||
        kind == cloud::SessionError::Kind::SessionExpired) {
      // The account may have ended the session during the fetch. Other errors keep the old library
      // and its time, so the next call past the age limit tries again.
      sync_account_session();
    }
    return;
  }
  library_ = entitlements_from_library(library->items);
  library_fetched_at_ = now;
  const cloud::Account& account = library->account;
  library_name_ = account.display_name ? account.display_name : account.email;
  // Run again because library_name_ has just changed and may replace the email or the fallback.
  sync_account_session();
}

}  // namespace harventa::backend
