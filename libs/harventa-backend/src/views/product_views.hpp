#pragma once

#include <optional>
#include <span>
#include <string>

#include "harventa/core/account_records.hpp"
#include "harventa/core/catalog_records.hpp"
#include "harventa/core/download_engine.hpp"
#include "harventa/core/manifest/announcement_manifest.hpp"
#include "harventa/core/manifest/product_manifest.hpp"
#include "harventa/core/manifest/release_manifest.hpp"
#include "harventa/core/platform/host.hpp"
#include "harventa/core/product_actions.hpp"
#include "harventa/core/time.hpp"
#include "harventa/core/version.hpp"

// The page records of one product or one announcement, built from the
// catalog's manifests and the backend's state at the moment of the call.
namespace harventa::backend {

// What every view of one backend operation shares.
struct ViewContext {
  std::optional<std::string> media_base{};  // absent: no image addresses
  core::HostInfo host{};                    // as the host preset presents it
  core::UtcTimestamp now{};
  bool beta_channel = false;
  bool offline = false;
  bool links_allowed = true;  // accounts are available
};

// One product's own state.
struct ProductStateInput {
  std::optional<core::SemanticVersion> installed_version{};
  core::DownloadPhase download_phase = core::DownloadPhase::none;
  core::EntitlementState entitlement = core::EntitlementState::signed_out;
};

// `url` is set only for references the media scheme serves ("media/...").
core::MediaRef media_ref(const core::ImageRef& image, const std::optional<std::string>& media_base);

// The operating systems of every build of every release, Windows first.
std::vector<core::Os> card_platforms(std::span<const core::ReleaseManifest> releases);

// What a product's card shows of its releases, which only the catalog decides.
struct ReleaseSummary {
  std::span<const core::ReleaseManifest> releases{};  // after the rollout filter, borrowed
  std::vector<core::Os> platforms{};                  // card_platforms of the releases
  bool beta_only = false;                             // has_only_beta_releases
};

ReleaseSummary summarise_releases(const core::ProductManifest& product,
                                  std::span<const core::ReleaseManifest> releases);

// Every link replaced by its own content.
core::RichText strip_links(core::RichText text);

// What the product-action rule weighs; `releases` are the product's releases
// after the rollout filter, borrowed like the product.
core::ProductActionInput product_action_input(const core::ProductManifest& product,
                                              std::span<const core::ReleaseManifest> releases,
                                              const ViewContext& context,
                                              const ProductStateInput& state);

// `fit`: core::release_fit of the product's action input in this context.
core::ProductCard build_product_card(const core::ProductManifest& product,
                                     const ReleaseSummary& releases, const core::ReleaseFit& fit,
                                     const ViewContext& context, const ProductStateInput& state);
// The same, with the summary and the fit worked out here.
core::ProductCard build_product_card(const core::ProductManifest& product,
                                     std::span<const core::ReleaseManifest> releases,
                                     const ViewContext& context, const ProductStateInput& state);

// `catalog` is every catalog product, for the bundle references.
core::ProductDetail build_product_detail(const core::ProductManifest& product,
                                         std::span<const core::ReleaseManifest> releases,
                                         std::span<const core::ProductManifest> catalog,
                                         const ViewContext& context, const ProductStateInput& state,
                                         const core::DataSource& source);

core::AnnouncementView build_announcement_view(const core::AnnouncementManifest& announcement,
                                               const std::optional<std::string>& media_base,
                                               bool links_allowed);

}  // namespace harventa::backend
