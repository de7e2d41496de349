/*
 * Answers the session commands by account mode, leaving the state itself to session_, whose
 * current() is read after a change so the answer shows its outcome.
 */
#include "demo_launcher.hpp"

namespace harventa::backend {

using core::IpcErrorCode;

core::Session DemoLauncher::get_session() { return session_.current(); }

Answer<core::Session> DemoLauncher::sign_in() {
  switch (session_.mode()) {
    case AccountMode::unavailable:
      return std::unexpected(core::ipc_error(IpcErrorCode::not_allowed));
    case AccountMode::cloud:
      if (!session_.sign_in_with_library()) {
        return std::unexpected(core::ipc_error(IpcErrorCode::not_signed_in));
      }
      return session_.current();
    case AccountMode::demo:
      // Demo sign-in has no server to fail, so the guard supplies the offline and server errors.
      if (auto refused = connection_guard()) return std::unexpected(*refused);
      session_.sign_in_locally();
      return session_.current();
  }
  // Reached if the mode matches none of the cases.
  return std::unexpected(core::ipc_error(IpcErrorCode::internal));
}

Answer<core::Session> DemoLauncher::sign_out() {
  if (!session_.sign_out()) return std::unexpected(core::ipc_error(IpcErrorCode::internal));
  return session_.current();
}

}  // namespace harventa::backend
