/*
 * Carries the outcome of a failed browser sign-in as a kind plus the detail that kind needs. The
 * factories fill the matching field and leave the others empty or zero, so build errors through
 * them to keep comparisons meaningful.
 */
#pragma once

#include <cstdint>
#include <string>

namespace harventa::cloud {

// Why a browser sign-in failed.
struct OAuthError {
  enum class Kind {
    NoFreePort,
    Browser,
    TimedOut,
    Denied,
    StateMismatch,
    InvalidCallback,
    Network,
    Refused,
    InvalidAnswer,
  };

  // Has no default, so read it first: it decides whether text or status means anything.
  Kind kind;
  std::string text;          // Browser, Network, InvalidAnswer
  std::uint16_t status = 0;  // Refused

  static OAuthError no_free_port() { return {Kind::NoFreePort, {}, 0}; }
  static OAuthError browser(std::string t) { return {Kind::Browser, std::move(t), 0}; }
  static OAuthError timed_out() { return {Kind::TimedOut, {}, 0}; }
  static OAuthError denied() { return {Kind::Denied, {}, 0}; }
  static OAuthError state_mismatch() { return {Kind::StateMismatch, {}, 0}; }
  static OAuthError invalid_callback() { return {Kind::InvalidCallback, {}, 0}; }
  static OAuthError network(std::string t) { return {Kind::Network, std::move(t), 0}; }
  static OAuthError refused(std::uint16_t s) { return {Kind::Refused, {}, s}; }
  static OAuthError invalid_answer(std::string t) { return {Kind::InvalidAnswer, std::move(t), 0}; }

  // Compares the detail as well as the kind: refused(400) differs from refused(401), while two
  // timed_out() values are equal.
  friend bool operator==(const OAuthError&, const OAuthError&) = default;
};

std::string describe_oauth_error(const OAuthError& error);

}  // namespace harventa::cloud
