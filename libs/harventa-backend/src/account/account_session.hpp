#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "account/entitlements.hpp"
#include "harventa/backend/account_mode.hpp"
#include "harventa/cloud/account_service.hpp"
#include "harventa/core/account_records.hpp"
#include "harventa/core/clock.hpp"
#include "harventa/core/download_engine.hpp"

namespace harventa::backend {

class CatalogIndex;

// What the account holds of one product; no source for states that are no
// licence.
struct Ownership {
  core::EntitlementState state = core::EntitlementState::not_owned;
  std::optional<core::EntitlementSource> source;
};

// The account of mode demo, which signs in locally.
struct DemoAccount {
  std::string display_name;
  EntitlementMap entitlements;  // its licences
};

// Who is signed in and what the account owns. In mode cloud the account
// service decides the session, and the owned library, fetched no more often
// than the caller allows, what it owns; in mode demo the demo account signs
// in locally and owns its licences; in mode unavailable there is no session.
// A session that ends, signed out or expired, stops every download.
class AccountSession {
 public:
  // `test_device`: downloads are real packages, which the demo account may
  // install of every paid product.
  AccountSession(AccountMode mode, std::shared_ptr<cloud::AccountService> account, DemoAccount demo,
                 bool test_device, const core::Clock& clock, core::DownloadEngine& downloads);

  AccountMode mode() const { return mode_; }
  bool signed_in() const { return signed_in_name_.has_value(); }
  bool expired() const { return expired_name_.has_value(); }

  // Follows the account service; does nothing without one.
  void sync();
  // Syncs, then fetches the owned library when the last fetch is `max_age_ms`
  // or more old. A failed fetch keeps the cache and its age.
  void refresh_library(std::uint64_t max_age_ms);
  // The session after a sync.
  core::Session current();

  // Mode demo: the demo account.
  void sign_in_locally();
  // Mode cloud, once the account service has signed in: fetches the owned
  // library afresh; false when nobody is signed in after all.
  bool sign_in_with_library();
  // Stops every download and signs out, also of the account service; false,
  // keeping the session, when the account service fails to.
  bool sign_out();
  // The developer switch: a signed-in session expires, stopping every
  // download; turned off, the expired session ends.
  void set_expired(bool expired);

  // Mode demo: the product becomes the demo account's, a free claim.
  void claim(const std::string& product_id);
  // `empty_account`: the developer switch that takes every licence of the demo
  // account away.
  Ownership ownership_of(std::string_view product_id, const CatalogIndex& catalog,
                         bool empty_account) const;

 private:
  void forget_library();

  AccountMode mode_;
  std::shared_ptr<cloud::AccountService> account_;
  DemoAccount demo_;
  bool test_device_;
  const core::Clock& clock_;
  core::DownloadEngine& downloads_;

  std::optional<std::string> signed_in_name_;  // none: nobody is signed in
  std::optional<std::string> expired_name_;    // present while the session is expired
  EntitlementMap library_;                     // the web account's owned library
  std::optional<std::string> library_name_;    // the name its last answer gave
  std::optional<std::uint64_t> library_fetched_at_;
};

}  // namespace harventa::backend
