#pragma once

#include <optional>
#include <string>

#include "harventa/cloud/oauth_error.hpp"

namespace harventa::cloud {

// The account store's error.
struct SessionError {
  enum class Kind {
    NotSignedIn,
    SignInInProgress,
    SessionExpired,
    Offline,
    ServiceUnavailable,
    SignIn,
    InvalidAnswer,
    LocalStorage,
  };

  Kind kind;
  std::string text;                 // Offline, InvalidAnswer, LocalStorage
  std::optional<OAuthError> oauth;  // SignIn

  static SessionError of(Kind kind, std::string text = {}) { return {kind, std::move(text), {}}; }
  static SessionError sign_in(OAuthError error) { return {Kind::SignIn, {}, std::move(error)}; }

  friend bool operator==(const SessionError&, const SessionError&) = default;
};

std::string describe_session_error(const SessionError& error);

}  // namespace harventa::cloud
