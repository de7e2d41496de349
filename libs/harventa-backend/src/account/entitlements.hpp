#pragma once

#include <span>
#include <string>
#include <unordered_map>

#include "harventa/cloud/library_records.hpp"
#include "harventa/core/account_records.hpp"

namespace harventa::backend {

struct Entitlement {
  core::EntitlementState state = core::EntitlementState::not_owned;
  core::EntitlementSource source = core::EntitlementSource::purchase;
  bool operator==(const Entitlement&) const = default;
};

// Product id to the account's right to it.
using EntitlementMap = std::unordered_map<std::string, Entitlement>;

// The rights of the owned library: a refunded or revoked item is revoked, an
// active one held for verification is pending_verification, else active;
// coupons and passes count as redeemed, any other source as a purchase. A
// later item for a product replaces an earlier one.
EntitlementMap entitlements_from_library(std::span<const cloud::MeLibraryItem> items);

}  // namespace harventa::backend
