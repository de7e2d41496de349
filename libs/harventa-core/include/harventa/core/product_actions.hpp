#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "harventa/core/account_records.hpp"
#include "harventa/core/catalog_records.hpp"
#include "harventa/core/download_engine.hpp"
#include "harventa/core/manifest/product_manifest.hpp"
#include "harventa/core/manifest/release_manifest.hpp"
#include "harventa/core/platform/host.hpp"
#include "harventa/core/time.hpp"
#include "harventa/core/version.hpp"

namespace harventa::core {

// Everything the product-action rule weighs for one product. The id and the
// releases are borrowed for the call.
struct ProductActionInput {
  std::string_view product_id;
  // The releases after the rollout filter; other products' entries are ignored.
  std::span<const ReleaseManifest> releases;
  std::optional<SemanticVersion> installed_version;
  HostInfo host;
  DownloadPhase download_phase = DownloadPhase::none;
  EntitlementState entitlement = EntitlementState::signed_out;
  ProductStatus status = ProductStatus::published;
  ProductKind kind = ProductKind::plugin;
  ProductAccess access = ProductAccess::paid;
  bool site_link = false;     // the product has a site page and accounts are available
  bool beta_allowed = false;  // the user's channel is beta
  bool offline = false;
};

// Whether a build of the product fits this computer: the version of the
// newest release that fits, or why none does. Neither for bundles.
struct ReleaseFit {
  std::optional<SemanticVersion> version{};
  std::optional<ActionReason> reason{};
  bool operator==(const ReleaseFit&) const = default;
};

// Weighs the input's product id, kind, releases, host and channel only.
ReleaseFit release_fit(const ProductActionInput& input);

ProductActions derive_product_actions(const ProductActionInput& input);
// The same with release_fit(input) worked out beforehand; the input's
// releases, host and channel are not read again.
ProductActions derive_product_actions(const ProductActionInput& input, const ReleaseFit& fit);

// In the order new, beta, free, archived; `beta_only`: the product has
// releases and none of them is stable (has_only_beta_releases).
std::vector<Badge> product_badges(const ProductManifest& product, bool beta_only,
                                  const UtcTimestamp& now);
bool has_only_beta_releases(std::string_view product_id, std::span<const ReleaseManifest> releases);

// At most 30 days before `now`, and not after it, fractions of a second
// included: the whole seconds elapsed since `instant` are 0 to 2,592,000.
bool is_recent(const UtcTimestamp& instant, const UtcTimestamp& now);

// Listed recently (is_recent).
bool is_recently_listed(const ProductManifest& product, const UtcTimestamp& now);

}  // namespace harventa::core
