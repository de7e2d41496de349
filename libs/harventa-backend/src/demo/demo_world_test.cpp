/*
 * Checks how a list of entitlements folds into the map when a product occurs twice.
 */
#include "demo/demo_world.hpp"

#include <gtest/gtest.h>

namespace harventa::backend {
namespace {

using core::EntitlementSource;
using core::EntitlementState;

TEST(AccountEntitlements, KeepTheLaterEntryOfAProduct) {
  // The two entries of a differ in status and source, so both must come from the later one, and b
  // between them must stay as it is.
  const MockEntitlement entitlements[] = {
      {"a", EntitlementState::active, EntitlementSource::purchase},
      {"b", EntitlementState::revoked, EntitlementSource::bundle},
      {"a", EntitlementState::pending_verification, EntitlementSource::redeem},
  };
  EXPECT_EQ(entitlements_from_account(entitlements),
            (EntitlementMap{
                {"a", {EntitlementState::pending_verification, EntitlementSource::redeem}},
                {"b", {EntitlementState::revoked, EntitlementSource::bundle}},
            }));
}

}  // namespace
}  // namespace harventa::backend
