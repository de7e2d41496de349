/*
 * Turns the handle's shared contents into lookup tables that the views read by id, by position or
 * in sorted order. A refresh compares the contents pointer and rebuilds every table when it
 * differs. Summaries and fits are stored by position in the product vector and the sorted lists
 * point into it, so all of them are valid only until the next rebuild, as are references and spans
 * handed out.
 */
#include "catalog/catalog_index.hpp"

#include "harventa/core/rollout.hpp"
#include "views/list_rules.hpp"

namespace harventa::backend {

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

// The contents start as a new empty object that no handle can hold, so the pointer comparison in
// the first refresh always fails and the index gets built.
CatalogIndex::CatalogIndex(std::shared_ptr<cloud::CatalogHandle> handle,
                           std::string installation_id, LargeCatalog large_catalog)
    : handle_(std::move(handle)),
      installation_id_(std::move(installation_id)),
      make_large_catalog_(std::move(large_catalog)),
      status_(catalog_status_of(handle_->catalog_state())),
      contents_(std::make_shared<const cloud::CatalogContents>()) {}

void CatalogIndex::refresh() {
  cloud::CatalogState state = handle_->catalog_state();
  status_ = catalog_status_of(state);
  // Compares pointers, not values. Holding the old contents keeps their address from being reused,
  // so equal pointers mean the same object. The status above is updated either way.
  if (state.contents == contents_) return;
  contents_ = std::move(state.contents);
  announcements_ = contents_->announcements;
  rebuild(large_catalog_);
}

// The order of the steps matters: the product vector must be complete before positions and
// pointers into it are taken, and the releases must be grouped before the summaries read them.
void CatalogIndex::rebuild(bool large_catalog) {
  large_catalog_ = large_catalog;
  products_ = contents_->products;
  // Rollout filtering covers only the catalog's own releases, because the large catalog's are
  // appended after it.
  std::vector<core::ReleaseManifest> releases = core::filter_releases_in_rollout(
      contents_->releases, contents_->rollout_percents, installation_id_);
  if (large_catalog) {
    if (!large_contents_) large_contents_ = make_large_catalog_();
    products_.insert(products_.end(), large_contents_->products.begin(),
                     large_contents_->products.end());
    releases.insert(releases.end(), large_contents_->releases.begin(),
                    large_contents_->releases.end());
  }
  product_index_.clear();
  bundles_including_.clear();
  for (std::size_t i = 0; i < products_.size(); ++i) {
    const core::ProductManifest& product = products_[i];
    // Keeps the first position of a repeated id, so the catalog's own product wins over one of the
    // large catalog with the same id.
    product_index_.try_emplace(product.product_id, i);
    if (product.kind != core::ProductKind::bundle) continue;
    for (const std::string& item : product.bundle_items) {
      bundles_including_[item].push_back(product.product_id);
    }
  }
  releases_by_product_.clear();
  for (core::ReleaseManifest& release : releases) {
    releases_by_product_[release.product_id].push_back(std::move(release));
  }
  release_summaries_.clear();
  release_summaries_.reserve(products_.size());
  for (const core::ProductManifest& product : products_) {
    release_summaries_.push_back(summarise_releases(product, releases_of(product.product_id)));
  }
  // The cached fits belong to the old positions and releases.
  release_fits_.reset();
  listed_by_newest_.clear();
  for (const core::ProductManifest& product : products_) {
    if (is_listed(product)) listed_by_newest_.push_back(&product);
  }
  listed_by_title_ = listed_by_newest_;
  sort_catalog(listed_by_newest_, core::CatalogSort::newest);
  sort_catalog(listed_by_title_, core::CatalogSort::title);
}

const core::ProductManifest* CatalogIndex::find(std::string_view product_id) const {
  auto found = product_index_.find(std::string(product_id));
  return found == product_index_.end() ? nullptr : &products_[found->second];
}

// Scans instead of using the index, which knows only the first product of an id. If that one is
// unlisted, a later listed one with the same id is still found.
const core::ProductManifest* CatalogIndex::find_listed(std::string_view product_id) const {
  for (const core::ProductManifest& product : products_) {
    if (product.product_id == product_id && is_listed(product)) return &product;
  }
  return nullptr;
}

std::span<const core::ReleaseManifest> CatalogIndex::releases_of(
    std::string_view product_id) const {
  auto found = releases_by_product_.find(std::string(product_id));
  if (found == releases_by_product_.end()) return {};
  return found->second;
}

const std::vector<const core::ProductManifest*>& CatalogIndex::listed_in_order(
    core::CatalogSort sort) const {
  return sort == core::CatalogSort::title ? listed_by_title_ : listed_by_newest_;
}

std::span<const std::string> CatalogIndex::bundles_including(std::string_view product_id) const {
  auto found = bundles_including_.find(std::string(product_id));
  if (found == bundles_including_.end()) return {};
  return found->second;
}

const ReleaseSummary& CatalogIndex::summary_of(const core::ProductManifest& product) const {
  return release_summaries_[position_of(product)];
}

// Holds the fits of one host and channel at a time, so switching between two contexts discards the
// work each time. The call is const but writes the cache, and the returned reference lasts until
// the context changes or the index is rebuilt.
const core::ReleaseFit& CatalogIndex::release_fit(const core::ProductManifest& product,
                                                  const ViewContext& context) const {
  if (!release_fits_ || release_fits_->host != context.host ||
      release_fits_->beta_channel != context.beta_channel) {
    release_fits_ =
        ReleaseFits{.host = context.host,
                    .beta_channel = context.beta_channel,
                    .by_position = std::vector<std::optional<core::ReleaseFit>>(products_.size())};
  }
  const std::size_t position = position_of(product);
  std::optional<core::ReleaseFit>& fit = release_fits_->by_position[position];
  // Computed on the first request for this position; later calls in the same context return the
  // stored value.
  if (!fit) {
    fit = core::release_fit(
        product_action_input(product, release_summaries_[position].releases, context, {}));
  }
  return *fit;
}

// Works by address: the fourth element gives 3. The reference must be to an element of the product
// vector itself; a copy with the same id has no position there.
std::size_t CatalogIndex::position_of(const core::ProductManifest& product) const {
  return static_cast<std::size_t>(&product - products_.data());
}

}  // namespace harventa::backend
