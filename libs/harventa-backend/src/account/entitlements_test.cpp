/*
 * Checks the translation of library items with one table that covers each state and source, a held
 * item, a repeated product and an empty library.
 */
#include "account/entitlements.hpp"

#include <gtest/gtest.h>

namespace harventa::backend {
namespace {

using cloud::LibraryItemSource;
using cloud::LibraryItemState;
using core::EntitlementSource;
using core::EntitlementState;

// Slug and grant time are fixed because the expected entitlements have no place for them.
cloud::MeLibraryItem item(std::string id, LibraryItemState state, LibraryItemSource source,
                          bool held) {
  return {.product_id = std::move(id),
          .site_product_slug = "slug",
          .state = state,
          .source = source,
          .granted_at = std::nullopt,
          .held = held};
}

// Six items give five entries, because the second "a" overwrites both state and source of the
// first. Item "c" is refunded and held at once and must be revoked, which shows that the hold
// counts only for active items; "b" is the active counterpart that becomes pending.
TEST(LibraryEntitlements, MapStatesAndSources) {
  const cloud::MeLibraryItem items[] = {
      item("a", LibraryItemState::active, LibraryItemSource::purchase, false),
      item("b", LibraryItemState::active, LibraryItemSource::free_claim, true),
      item("c", LibraryItemState::refunded, LibraryItemSource::coupon, true),
      item("d", LibraryItemState::revoked, LibraryItemSource::pass, false),
      item("e", LibraryItemState::active, LibraryItemSource::other, false),
      // A later item for a product replaces the earlier one.
      item("a", LibraryItemState::revoked, LibraryItemSource::free_claim, false),
  };
  EXPECT_EQ(entitlements_from_library(items),
            (EntitlementMap{
                {"a", {EntitlementState::revoked, EntitlementSource::free_claim}},
                {"b", {EntitlementState::pending_verification, EntitlementSource::free_claim}},
                {"c", {EntitlementState::revoked, EntitlementSource::redeem}},
                {"d", {EntitlementState::revoked, EntitlementSource::redeem}},
                {"e", {EntitlementState::active, EntitlementSource::purchase}},
            }));
  EXPECT_TRUE(entitlements_from_library({}).empty());
}

}  // namespace
}  // namespace harventa::backend
