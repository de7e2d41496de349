/*
 * Splits access to the web account into two abstract interfaces, both implemented by AccountStore,
 * so code that only needs a token does not depend on the library or sign-out calls.
 */
#pragma once

#include <expected>
#include <optional>
#include <string>

#include "harventa/cloud/library_records.hpp"
#include "harventa/cloud/session_error.hpp"

namespace harventa::cloud {

struct AccountStatus {
  enum class Kind { SignedOut, SignedIn, Expired };
  Kind kind = Kind::SignedOut;
  std::string account_id;  // SignedIn
  std::optional<std::string> email;

  friend bool operator==(const AccountStatus&, const AccountStatus&) = default;
};

class AccountService {
 public:
  virtual ~AccountService() = default;
  virtual AccountStatus current_account() = 0;
  virtual std::expected<MeLibrary, SessionError> fetch_library() = 0;
  virtual std::expected<AccountStatus, SessionError> sign_out_account() = 0;
};

class TokenSource {
 public:
  virtual ~TokenSource() = default;
  // None carries no reason; AccountStatus::Kind is what separates signed out from expired.
  virtual std::optional<std::string> current_access_token() = 0;
};

}  // namespace harventa::cloud
