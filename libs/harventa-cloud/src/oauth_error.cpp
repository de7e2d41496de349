/*
 * Turns a sign-in error into one line of text by its kind, adding the error's own text for
 * browser, network and answer failures and the status number for a refusal.
 */
#include "harventa/cloud/oauth_error.hpp"

namespace harventa::cloud {

std::string describe_oauth_error(const OAuthError& error) {
  using Kind = OAuthError::Kind;
  switch (error.kind) {
    case Kind::NoFreePort:
      return "no free callback port on 127.0.0.1";
    case Kind::Browser:
      return "the browser cannot be opened: " + error.text;
    case Kind::TimedOut:
      return "the sign-in was not completed in time";
    case Kind::Denied:
      return "the sign-in was denied or cancelled";
    case Kind::StateMismatch:
      return "the callback does not match this sign-in";
    case Kind::InvalidCallback:
      return "the callback is not valid";
    case Kind::Network:
      return "the sign-in service cannot be reached: " + error.text;
    case Kind::Refused:
      return "the sign-in service refused the request (" + std::to_string(error.status) + ")";
    case Kind::InvalidAnswer:
      return "the sign-in service answered something unexpected: " + error.text;
  }
  // Reached only by a value outside the listed kinds, which gives an empty string.
  return {};
}

}  // namespace harventa::cloud
