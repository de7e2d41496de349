/*
 * Turns a failed browser sign-in into an error payload for the page. The session error picks the
 * code, except that a failed sign-in step passes on to the overload for OAuth errors: SignIn
 * carrying Network becomes offline, for instance.
 */
#include "commands/session_error_mapping.hpp"

namespace harventa::app {
namespace {

using core::IpcErrorCode;

IpcErrorCode code_of(const cloud::OAuthError& error) {
  using Kind = cloud::OAuthError::Kind;
  // Without a default label, a compiler can warn when a new kind is not handled. The return after
  // the switch covers values outside the enumerators.
  switch (error.kind) {
    case Kind::NoFreePort:
      return IpcErrorCode::conflict;
    case Kind::Network:
      return IpcErrorCode::offline;
    case Kind::TimedOut:
    case Kind::Denied:
    case Kind::StateMismatch:
    case Kind::InvalidCallback:
    case Kind::Refused:
      return IpcErrorCode::not_signed_in;
    case Kind::Browser:
    case Kind::InvalidAnswer:
      return IpcErrorCode::internal;
  }
  return IpcErrorCode::internal;
}

IpcErrorCode code_of(const cloud::SessionError& error) {
  using Kind = cloud::SessionError::Kind;
  switch (error.kind) {
    case Kind::NotSignedIn:
    case Kind::SessionExpired:
      return IpcErrorCode::not_signed_in;
    case Kind::SignInInProgress:
      return IpcErrorCode::conflict;
    case Kind::Offline:
      return IpcErrorCode::offline;
    case Kind::ServiceUnavailable:
      return IpcErrorCode::server_unavailable;
    case Kind::SignIn:
      // The OAuth detail is optional, so it is tested before it is dereferenced; a sign-in failure
      // without it counts as internal.
      return error.oauth ? code_of(*error.oauth) : IpcErrorCode::internal;
    case Kind::InvalidAnswer:
    case Kind::LocalStorage:
      return IpcErrorCode::internal;
  }
  return IpcErrorCode::internal;
}

}  // namespace

// Retryable exactly for offline and server_unavailable, as every payload the
// command layer makes.
core::IpcError map_session_error(const cloud::SessionError& error) {
  return core::ipc_error(code_of(error));
}

}  // namespace harventa::app
