#pragma once

#include "harventa/cloud/session_error.hpp"
#include "harventa/core/ipc_error.hpp"

namespace harventa::app {

// The error payload of a failed browser sign-in: code and retryable flag by
// the kind of failure, never any issues. The display texts stay native.
core::IpcError map_session_error(const cloud::SessionError& error);

}  // namespace harventa::app
