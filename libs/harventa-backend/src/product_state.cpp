#include <algorithm>

#include "demo_launcher.hpp"
#include "list_rules.hpp"

namespace harventa::backend {
namespace {

using core::EntitlementSource;
using core::EntitlementState;

core::HostInfo preset_host(core::Os os, core::HostArch arch, std::string_view version,
                           const core::HostInfo& detected) {
  auto parsed = core::parse_dotted_version(version);
  return {.os_version = parsed ? *parsed : detected.os_version, .os = os, .arch = arch};
}

}  // namespace

const core::ProductManifest* DemoLauncher::find_product(std::string_view product_id) const {
  auto found = product_index_.find(std::string(product_id));
  return found == product_index_.end() ? nullptr : &products_[found->second];
}

const core::ProductManifest* DemoLauncher::find_listed_product(std::string_view product_id) const {
  for (const core::ProductManifest& product : products_) {
    if (product.product_id == product_id && is_listed(product)) return &product;
  }
  return nullptr;
}

Ownership DemoLauncher::ownership_of(std::string_view product_id) const {
  if (account_mode_ == AccountMode::unavailable) return {EntitlementState::account_unavailable, {}};
  if (!signed_in_name_) return {EntitlementState::signed_out, {}};
  const core::ProductManifest* product = find_product(product_id);
  std::string id(product_id);
  if (account_mode_ == AccountMode::cloud) {
    if (auto found = library_.find(id); found != library_.end()) {
      return {found->second.state, found->second.source};
    }
    if (product && product->access == core::ProductAccess::free && !product->site_product_slug) {
      return {EntitlementState::active, EntitlementSource::free_claim};
    }
    return {EntitlementState::not_owned, {}};
  }
  if (switches_.empty_account) return {EntitlementState::not_owned, {}};
  if (package_engine_ && product && product->access != core::ProductAccess::free) {
    return {EntitlementState::active, EntitlementSource::test_device};
  }
  if (auto found = entitlements_.find(id); found != entitlements_.end()) {
    return {found->second.state, found->second.source};
  }
  if (auto bundles = bundles_including_.find(id); bundles != bundles_including_.end()) {
    for (const std::string& bundle_id : bundles->second) {
      auto owned = entitlements_.find(bundle_id);
      if (owned != entitlements_.end() && owned->second.state == EntitlementState::active) {
        return {EntitlementState::active, EntitlementSource::bundle};
      }
    }
  }
  return {EntitlementState::not_owned, {}};
}

std::optional<core::SemanticVersion> DemoLauncher::installed_version_of(
    std::string_view product_id) const {
  if (switches_.empty_account) return std::nullopt;
  auto found = installed_.find(std::string(product_id));
  if (found == installed_.end()) return std::nullopt;
  return found->second;
}

core::DownloadPhase DemoLauncher::download_phase_of(std::string_view product_id) const {
  return downloads_->phase_of(product_id);
}

std::span<const core::ReleaseManifest> DemoLauncher::releases_of(
    std::string_view product_id) const {
  auto found = releases_by_product_.find(std::string(product_id));
  if (found == releases_by_product_.end()) return {};
  return found->second;
}

const std::vector<const core::ProductManifest*>& DemoLauncher::catalog_in_order(
    core::CatalogSort sort) const {
  return sort == core::CatalogSort::title ? catalog_by_title_ : catalog_by_newest_;
}

std::size_t DemoLauncher::position_of(const core::ProductManifest& product) const {
  return static_cast<std::size_t>(&product - products_.data());
}

const core::ReleaseFit& DemoLauncher::release_fit(const core::ProductManifest& product,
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
  if (!fit) {
    fit = core::release_fit(
        product_action_input(product, release_summaries_[position].releases, context, {}));
  }
  return *fit;
}

core::HostInfo DemoLauncher::host_platform_info() const {
  using core::HostArch;
  using core::Os;
  switch (switches_.host_preset) {
    case core::HostPreset::detected:
      return host_;
    case core::HostPreset::windows_x64:
      return preset_host(Os::windows, HostArch::x64, "10.0.26100", host_);
    case core::HostPreset::windows_arm64:
      return preset_host(Os::windows, HostArch::arm64, "10.0.26100", host_);
    case core::HostPreset::macos_arm64:
      return preset_host(Os::macos, HostArch::arm64, "14.5", host_);
    case core::HostPreset::macos_x64:
      return preset_host(Os::macos, HostArch::x64, "13.6", host_);
  }
  return host_;
}

bool DemoLauncher::is_offline() const {
  return catalog_status_.connection == core::CatalogConnection::offline || switches_.offline;
}

ViewContext DemoLauncher::view_context() const {
  return {
      .media_base = media_base_url_,
      .host = host_platform_info(),
      .now = demo_clock_,
      .beta_channel = settings_.current().channel == core::ChannelPreference::beta,
      .offline = is_offline(),
      .links_allowed = account_mode_ != AccountMode::unavailable,
  };
}

ProductStateInput DemoLauncher::product_state(const core::ProductManifest& product) const {
  return {
      .installed_version = installed_version_of(product.product_id),
      .download_phase = download_phase_of(product.product_id),
      .entitlement = ownership_of(product.product_id).state,
  };
}

core::ProductCard DemoLauncher::product_card(const core::ProductManifest& product,
                                             const ViewContext& context) const {
  return product_card(product, context, product_state(product));
}

core::ProductCard DemoLauncher::product_card(const core::ProductManifest& product,
                                             const ViewContext& context,
                                             const ProductStateInput& state) const {
  return build_product_card(product, release_summaries_[position_of(product)],
                            release_fit(product, context), context, state);
}

core::ProductActions DemoLauncher::product_actions(const core::ProductManifest& product) const {
  ViewContext context = view_context();
  return core::derive_product_actions(
      product_action_input(product, release_summaries_[position_of(product)].releases, context,
                           product_state(product)),
      release_fit(product, context));
}

core::DataSource DemoLauncher::data_source() const {
  return {
      .synthetic = true,
      .offline = is_offline(),
      .fetched_at = catalog_status_.fetched_at.value_or(demo_clock_.text),
      .origin = catalog_status_.origin.value_or(core::CatalogOrigin::embedded),
  };
}

}  // namespace harventa::backend
