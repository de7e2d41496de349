#pragma once

#include <memory>
#include <span>

#include "account/entitlements.hpp"
#include "demo/demo_dataset.hpp"
#include "harventa/cloud/catalog_handle.hpp"
#include "harventa/core/time.hpp"

// What the demo world gives the launcher besides its documents: the demo
// account's licences, the catalog and present shown without a catalog
// service, and the large catalog of the developer switch.
namespace harventa::backend {

// The demo account's licences as its document lists them; a later entry for a
// product replaces an earlier one.
EntitlementMap entitlements_from_account(std::span<const MockEntitlement> entitlements);

// 2026-10-23T12:00:00Z.
core::UtcTimestamp demo_instant();

// The data set's products, releases and announcements, every release at
// 100 %, of origin embedded.
std::shared_ptr<cloud::CatalogHandle> embedded_catalog_of(const DemoDataset& dataset);

// The synthetic catalog of kSyntheticCatalogCount products and their releases.
cloud::CatalogContents large_synthetic_catalog();

}  // namespace harventa::backend
