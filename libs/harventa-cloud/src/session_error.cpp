/*
 * Turns a SessionError into a short phrase for people to read. Some kinds have a fixed phrase; the
 * others end in the error's own text or, for sign-in, in what describe_oauth_error says.
 */
#include "harventa/cloud/session_error.hpp"

namespace harventa::cloud {

std::string describe_session_error(const SessionError& error) {
  using Kind = SessionError::Kind;
  switch (error.kind) {
    case Kind::NotSignedIn:
      return "no one is signed in";
    case Kind::SignInInProgress:
      return "a sign-in is already in progress";
    case Kind::SessionExpired:
      return "the session has expired";
    case Kind::Offline:
      return "offline: " + error.text;
    case Kind::ServiceUnavailable:
      return "the service is not available";
    case Kind::SignIn:
      // Without an oauth detail the phrase is just "sign-in: ".
      return "sign-in: " + (error.oauth ? describe_oauth_error(*error.oauth) : std::string());
    case Kind::InvalidAnswer:
      return "invalid answer: " + error.text;
    case Kind::LocalStorage:
      return "local storage: " + error.text;
  }
  return {};
}

}  // namespace harventa::cloud
