/*
 * Turns the demo data into what the backend works with: a licence map, a fixed present and two
 * catalogs. The functions share no state and depend on no order of calls.
 */
#include "demo/demo_world.hpp"

#include "demo/synthetic_catalog.hpp"

namespace harventa::backend {

EntitlementMap entitlements_from_account(std::span<const MockEntitlement> entitlements) {
  EntitlementMap map;
  map.reserve(entitlements.size());
  for (const MockEntitlement& entitlement : entitlements) {
    // Overwrites an existing key, where a plain insert would keep the first entry of a repeated
    // product.
    map.insert_or_assign(entitlement.product_id,
                         Entitlement{entitlement.status, entitlement.source});
  }
  return map;
}

// The result is dereferenced unchecked, so the literal must remain a valid RFC 3339 time in UTC.
core::UtcTimestamp demo_instant() { return *core::parse_rfc3339_utc("2026-10-23T12:00:00Z"); }

std::shared_ptr<cloud::CatalogHandle> embedded_catalog_of(const DemoDataset& dataset) {
  return cloud::new_embedded_catalog({.products = dataset.products,
                                      .releases = dataset.releases,
                                      .announcements = dataset.announcements,
                                      .rollout_percents = {}},
                                     core::CatalogOrigin::embedded);
}

cloud::CatalogContents large_synthetic_catalog() {
  SyntheticCatalog synthetic =
      generate_synthetic_catalog(kSyntheticCatalogCount, kSyntheticCatalogSeed);
  // Moved, as the local catalog is not needed afterwards.
  return {.products = std::move(synthetic.products),
          .releases = std::move(synthetic.releases),
          .announcements = {},
          .rollout_percents = {}};
}

}  // namespace harventa::backend
