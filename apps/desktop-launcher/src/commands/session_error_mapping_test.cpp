/*
 * Runs one example of every session and OAuth error kind that the mapping handles through
 * map_session_error. The table pairs each error with its expected code and retryable flag, and the
 * loop also checks that no issues are attached.
 */
#include "commands/session_error_mapping.hpp"

#include <gtest/gtest.h>

namespace harventa::app {
namespace {

using cloud::OAuthError;
using cloud::SessionError;
using core::IpcErrorCode;

// The flag is its own column instead of being worked out from the code, so a change in how
// payloads derive it shows up here as well.
struct Case {
  SessionError error;
  IpcErrorCode code;
  bool retryable;
};

TEST(MapSessionError, EveryKindHasItsCodeAndFlagAndNoIssues) {
  // Texts such as "no route" are arbitrary, since only the kind decides the result. A new error
  // kind needs a row added by hand.
  const Case cases[] = {
      {SessionError::not_signed_in(), IpcErrorCode::not_signed_in, false},
      {SessionError::sign_in_in_progress(), IpcErrorCode::conflict, false},
      {SessionError::session_expired(), IpcErrorCode::not_signed_in, false},
      {SessionError::offline("no route"), IpcErrorCode::offline, true},
      {SessionError::service_unavailable(), IpcErrorCode::server_unavailable, true},
      {SessionError::invalid_answer("x"), IpcErrorCode::internal, false},
      {SessionError::local_storage("disk"), IpcErrorCode::internal, false},
      {SessionError::sign_in(OAuthError::no_free_port()), IpcErrorCode::conflict, false},
      {SessionError::sign_in(OAuthError::browser("gone")), IpcErrorCode::internal, false},
      {SessionError::sign_in(OAuthError::timed_out()), IpcErrorCode::not_signed_in, false},
      {SessionError::sign_in(OAuthError::denied()), IpcErrorCode::not_signed_in, false},
      {SessionError::sign_in(OAuthError::state_mismatch()), IpcErrorCode::not_signed_in, false},
      {SessionError::sign_in(OAuthError::invalid_callback()), IpcErrorCode::not_signed_in, false},
      {SessionError::sign_in(OAuthError::network("reset")), IpcErrorCode::offline, true},
      {SessionError::sign_in(OAuthError::refused(400)), IpcErrorCode::not_signed_in, false},
      {SessionError::sign_in(OAuthError::invalid_answer("?")), IpcErrorCode::internal, false},
  };
  for (const Case& c : cases) {
    const core::IpcError mapped = map_session_error(c.error);
    // The description names the failing row, and EXPECT lets the remaining rows run.
    EXPECT_EQ(mapped.code, c.code) << cloud::describe_session_error(c.error);
    EXPECT_EQ(mapped.retryable, c.retryable) << cloud::describe_session_error(c.error);
    EXPECT_TRUE(mapped.issues.empty());
  }
}

}  // namespace
}  // namespace harventa::app
