/*
 * Keeps two optional names, one for a signed-in session and one for an expired one, and derives
 * every answer from them. With an account service, a sync rewrites both names from the service's
 * status, and a library refresh runs between two syncs so that the freshly fetched name reaches
 * the session. Without a service, the local sign-in, sign-out and expiry calls set the names
 * directly. Ownership is read from this stored state without syncing, so callers bring it up to
 * date first.
 */
#include "account/account_session.hpp"

#include "catalog/catalog_index.hpp"

namespace harventa::backend {
namespace {

using core::EntitlementSource;
using core::EntitlementState;

constexpr std::string_view kFallbackDisplayName = "HARVENTA";

}  // namespace

AccountSession::AccountSession(AccountMode mode, std::shared_ptr<cloud::AccountService> account,
                               DemoAccount demo, bool test_device, const core::Clock& clock,
                               core::DownloadEngine& downloads)
    : mode_(mode),
      account_(std::move(account)),
      demo_(std::move(demo)),
      test_device_(test_device),
      clock_(clock),
      downloads_(downloads) {}

// Downloads are stopped only on the change from signed in to not signed in. Repeated syncs in the
// same signed-out or expired state leave the download engine alone, which matters because reading
// the current session also syncs.
void AccountSession::sync() {
  if (!account_) return;
  cloud::AccountStatus status = account_->current_account();
  switch (status.kind) {
    case cloud::AccountStatus::Kind::SignedIn:
      // The name from the library answer wins over the status email, and the fixed name is used
      // when neither is there.
      signed_in_name_ = library_name_  ? *library_name_
                        : status.email ? *status.email
                                       : std::string(kFallbackDisplayName);
      expired_name_.reset();
      break;
    case cloud::AccountStatus::Kind::SignedOut:
      if (signed_in_name_) downloads_.stop_all();
      signed_in_name_.reset();
      expired_name_.reset();
      forget_library();
      break;
    case cloud::AccountStatus::Kind::Expired:
      if (signed_in_name_) {
        downloads_.stop_all();
        // A moved-from optional still holds a value, so without the reset on the next line the
        // session would count as signed in and expired at once.
        expired_name_ = std::move(signed_in_name_);
        signed_in_name_.reset();
      } else if (!expired_name_) {
        // The session was already expired when first seen, so no name is known; the empty string
        // still marks it as expired. A name kept from an earlier sync is not overwritten.
        expired_name_ = std::string();
      }
      forget_library();
      break;
  }
}

void AccountSession::refresh_library(std::uint64_t max_age_ms) {
  if (!account_) return;
  sync();
  if (!signed_in_name_) return;
  std::uint64_t now = clock_.now_ms();
  // A clock that went backwards gives age 0 instead of a huge unsigned difference. With a fetch at
  // 1000 and a limit of 500, a call at 1400 returns here and one at 1500 fetches. A limit of 0
  // always fetches, since no age is below it.
  if (library_fetched_at_ &&
      (now > *library_fetched_at_ ? now - *library_fetched_at_ : 0) < max_age_ms) {
    return;
  }
  auto library = account_->fetch_library();
  if (!library) {
    auto kind = library.error().kind;
    if (kind == cloud::SessionError::Kind::NotSignedIn ||
        kind == cloud::SessionError::Kind::SessionExpired) {
      // These two errors mean the service's view of the session may have changed, so it is read
      // again; other failures leave the session as it was.
      sync();
    }
    return;
  }
  library_ = entitlements_from_library(library->items);
  // The time was taken before the fetch, so the time the request took counts towards the library's
  // age.
  library_fetched_at_ = now;
  const cloud::Account& account = library->account;
  library_name_ = account.display_name ? account.display_name : account.email;
  sync();
}

core::Session AccountSession::current() {
  if (mode_ == AccountMode::unavailable) return core::SessionUnavailable{};
  sync();
  bool simulated = mode_ == AccountMode::demo;
  if (signed_in_name_) return core::SessionSignedIn{*signed_in_name_, simulated};
  if (!expired_name_) return core::SessionSignedOut{simulated};
  return core::SessionExpired{*expired_name_};
}

void AccountSession::sign_in_locally() {
  signed_in_name_ = demo_.display_name;
  expired_name_.reset();
}

bool AccountSession::sign_in_with_library() {
  // Clearing the fetch time and name first keeps a previous account's library from being shown for
  // the new one. The result reports the session, not the fetch: a failed fetch can still return
  // true.
  forget_library();
  refresh_library(0);
  return signed_in_name_.has_value();
}

bool AccountSession::sign_out() {
  // Comes before the service call, so downloads stay stopped even when signing out fails and the
  // session is kept.
  downloads_.stop_all();
  if (account_) {
    if (!account_->sign_out_account()) return false;
    forget_library();
  }
  signed_in_name_.reset();
  expired_name_.reset();
  return true;
}

void AccountSession::set_expired(bool expired) {
  if (!expired) {
    expired_name_.reset();
  } else if (signed_in_name_) {
    // Nothing happens when nobody is signed in: there is no session to expire.
    downloads_.stop_all();
    expired_name_ = std::move(signed_in_name_);
    signed_in_name_.reset();
  }
}

void AccountSession::claim(const std::string& product_id) {
  demo_.entitlements[product_id] = {EntitlementState::active, EntitlementSource::free_claim};
}

// The order of the checks decides the answer. Test device, bundles and the empty-account switch
// play no part in mode cloud, which returns before reaching them.
Ownership AccountSession::ownership_of(std::string_view product_id, const CatalogIndex& catalog,
                                       bool empty_account) const {
  if (mode_ == AccountMode::unavailable) return {EntitlementState::account_unavailable, {}};
  if (!signed_in_name_) return {EntitlementState::signed_out, {}};
  const core::ProductManifest* product = catalog.find(product_id);
  std::string id(product_id);
  if (mode_ == AccountMode::cloud) {
    // An entry in the library comes before the free rule below, so a free product whose item was
    // revoked stays revoked.
    if (auto found = library_.find(id); found != library_.end()) {
      return {found->second.state, found->second.source};
    }
    // A free product without a site slug is owned without a library entry; one with a slug has to
    // be in the library.
    if (product && product->access == core::ProductAccess::free && !product->site_product_slug) {
      return {EntitlementState::active, EntitlementSource::free_claim};
    }
    return {EntitlementState::not_owned, {}};
  }
  if (empty_account) return {EntitlementState::not_owned, {}};
  if (test_device_ && product && product->access != core::ProductAccess::free) {
    return {EntitlementState::active, EntitlementSource::test_device};
  }
  const EntitlementMap& licences = demo_.entitlements;
  // The product's own licence is final, even when it is not active: a revoked one is returned as
  // revoked although an active bundle may include the product.
  if (auto found = licences.find(id); found != licences.end()) {
    return {found->second.state, found->second.source};
  }
  for (const std::string& bundle_id : catalog.bundles_including(id)) {
    auto owned = licences.find(bundle_id);
    if (owned != licences.end() && owned->second.state == EntitlementState::active) {
      return {EntitlementState::active, EntitlementSource::bundle};
    }
  }
  return {EntitlementState::not_owned, {}};
}

void AccountSession::forget_library() {
  library_.clear();
  library_fetched_at_.reset();
  library_name_.reset();
}

}  // namespace harventa::backend
