#include "demo_launcher.hpp"

namespace harventa::backend {

using core::IpcErrorCode;

core::Session DemoLauncher::current_session() {
  if (account_mode_ == AccountMode::unavailable) return core::SessionUnavailable{};
  sync_account_session();
  bool simulated = account_mode_ == AccountMode::demo;
  if (signed_in_name_) return core::SessionSignedIn{*signed_in_name_, simulated};
  if (!expired_name_) return core::SessionSignedOut{simulated};
  return core::SessionExpired{*expired_name_};
}

core::Session DemoLauncher::get_session() { return current_session(); }

Answer<core::Session> DemoLauncher::sign_in() {
  switch (account_mode_) {
    case AccountMode::unavailable:
      return std::unexpected(core::ipc_error(IpcErrorCode::not_allowed));
    case AccountMode::cloud:
      forget_library();
      refresh_library(0);
      if (!signed_in_name_) return std::unexpected(core::ipc_error(IpcErrorCode::not_signed_in));
      return current_session();
    case AccountMode::demo:
      if (auto refused = connection_guard()) return std::unexpected(*refused);
      signed_in_name_ = demo_account_name_;
      expired_name_.reset();
      return current_session();
  }
  return std::unexpected(core::ipc_error(IpcErrorCode::internal));
}

Answer<core::Session> DemoLauncher::sign_out() {
  stop_downloads();
  if (account_) {
    if (!account_->sign_out_account())
      return std::unexpected(core::ipc_error(IpcErrorCode::internal));
    forget_library();
  }
  signed_in_name_.reset();
  expired_name_.reset();
  return current_session();
}

}  // namespace harventa::backend
