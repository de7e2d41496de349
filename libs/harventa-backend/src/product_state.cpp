/*
 * Derives what the launcher shows about a product from the session, installs, downloads, catalog
 * and test switches. The small getters apply the switches, and the cards and actions are built on
 * top of them, so the switches affect both alike. Commands should read through these getters too,
 * or they could disagree with the page.
 */
#include "demo_launcher.hpp"

namespace harventa::backend {

Ownership DemoLauncher::ownership_of(std::string_view product_id) const {
  return session_.ownership_of(product_id, catalog_, switches_.empty_account);
}

std::optional<core::SemanticVersion> DemoLauncher::installed_version_of(
    std::string_view product_id) const {
  // Hides the installs without deleting them, so the versions are visible again once the switch is
  // off.
  if (switches_.empty_account) return std::nullopt;
  return installs_.version_of(product_id);
}

core::HostInfo DemoLauncher::host_platform_info() const {
  // A host preset takes part here, so release choice and compatibility must use this result and
  // not host_ directly.
  return presented_host(switches_.host_preset, host_);
}

ViewContext DemoLauncher::view_context() const {
  // Gathers the values that hold for a whole view, so one context can serve many cards.
  return {
      .media_base = media_base_url_,
      .host = host_platform_info(),
      .now = demo_clock_,
      .beta_channel = settings_.current().channel == core::ChannelPreference::beta,
      .offline = is_offline(),
      .links_allowed = session_.mode() != AccountMode::unavailable,
  };
}

ProductStateInput DemoLauncher::product_state(const core::ProductManifest& product) const {
  return {
      .installed_version = installed_version_of(product.product_id),
      .download_phase = downloads_->phase_of(product.product_id),
      .entitlement = ownership_of(product.product_id).state,
  };
}

core::ProductCard DemoLauncher::product_card(const core::ProductManifest& product,
                                             const ViewContext& context) const {
  // Computes the state for callers that do not have it; the overload below takes one already
  // computed.
  return product_card(product, context, product_state(product));
}

core::ProductCard DemoLauncher::product_card(const core::ProductManifest& product,
                                             const ViewContext& context,
                                             const ProductStateInput& state) const {
  return build_product_card(product, catalog_.summary_of(product),
                            catalog_.release_fit(product, context), context, state);
}

core::ProductActions DemoLauncher::product_actions(const core::ProductManifest& product) const {
  ViewContext context = view_context();
  // Uses the same product_state and release_fit as the cards, which keeps buttons and cards
  // consistent.
  return core::derive_product_actions(
      product_action_input(product, catalog_.summary_of(product).releases, context,
                           product_state(product)),
      catalog_.release_fit(product, context));
}

core::DataSource DemoLauncher::data_source() const {
  const core::CatalogStatus& status = catalog_.status();
  return {
      .synthetic = true,
      .offline = is_offline(),
      .fetched_at = status.fetched_at.value_or(demo_clock_.text),
      .origin = status.origin.value_or(core::CatalogOrigin::embedded),
  };
}

}  // namespace harventa::backend
