/*
 * Turns the items of the web library into a lookup by product id, translating state and source
 * separately for each item.
 */
#include "account/entitlements.hpp"

namespace harventa::backend {
namespace {

core::EntitlementState state_of(const cloud::MeLibraryItem& item) {
  // The hold is looked at only for active items, so a refunded item that is also held comes out as
  // revoked, not as pending.
  if (item.state != cloud::LibraryItemState::active) return core::EntitlementState::revoked;
  return item.held ? core::EntitlementState::pending_verification : core::EntitlementState::active;
}

core::EntitlementSource source_of(cloud::LibraryItemSource source) {
  switch (source) {
    case cloud::LibraryItemSource::free_claim:
      return core::EntitlementSource::free_claim;
    case cloud::LibraryItemSource::coupon:
    case cloud::LibraryItemSource::pass:
      return core::EntitlementSource::redeem;
    case cloud::LibraryItemSource::purchase:
    case cloud::LibraryItemSource::other:
      break;
  }
  return core::EntitlementSource::purchase;
}

}  // namespace

EntitlementMap entitlements_from_library(std::span<const cloud::MeLibraryItem> items) {
  EntitlementMap map;
  // Upper bound: repeated product ids share one entry.
  map.reserve(items.size());
  for (const cloud::MeLibraryItem& item : items) {
    map.insert_or_assign(item.product_id, Entitlement{state_of(item), source_of(item.source)});
  }
  return map;
}

}  // namespace harventa::backend
