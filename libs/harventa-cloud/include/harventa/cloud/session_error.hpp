/*
 * Describes why an account operation failed, using a kind with optional detail. A failed browser
 * sign-in keeps its whole OAuthError inside, so the precise cause survives the change of error
 * type.
 */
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
  // Engaged by sign_in() alone; check the kind or the optional before dereferencing it.
  std::optional<OAuthError> oauth;  // SignIn

  static SessionError not_signed_in() { return {Kind::NotSignedIn, {}, {}}; }
  static SessionError sign_in_in_progress() { return {Kind::SignInInProgress, {}, {}}; }
  static SessionError session_expired() { return {Kind::SessionExpired, {}, {}}; }
  static SessionError offline(std::string text) { return {Kind::Offline, std::move(text), {}}; }
  static SessionError service_unavailable() { return {Kind::ServiceUnavailable, {}, {}}; }
  // The detail stays in oauth and text stays empty: sign_in(OAuthError::refused(400)) still yields
  // status 400 through oauth.
  static SessionError sign_in(OAuthError error) { return {Kind::SignIn, {}, std::move(error)}; }
  static SessionError invalid_answer(std::string text) {
    return {Kind::InvalidAnswer, std::move(text), {}};
  }
  static SessionError local_storage(std::string text) {
    return {Kind::LocalStorage, std::move(text), {}};
  }

  // Two offline errors with different texts are unequal; compare kind when only the category
  // matters.
  friend bool operator==(const SessionError&, const SessionError&) = default;
};

std::string describe_session_error(const SessionError& error);

}  // namespace harventa::cloud
