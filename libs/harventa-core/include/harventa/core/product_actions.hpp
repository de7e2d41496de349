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

ProductActions derive_product_actions(const ProductActionInput& input);

// In the order new, beta, free, archived.
std::vector<Badge> product_badges(const ProductManifest& product,
                                  std::span<const ReleaseManifest> releases,
                                  const UtcTimestamp& now);

// Listed at most 30 days before `now`, and not after it.
bool is_recently_listed(const ProductManifest& product, const UtcTimestamp& now);

}  // namespace harventa::core
