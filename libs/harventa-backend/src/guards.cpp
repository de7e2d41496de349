/*
 * Decides whether a command must be refused, returning the error to report or nothing when it may
 * go on; one guard looks at the connection, the other at whether a catalog can be used.
 */
#include "demo_launcher.hpp"

namespace harventa::backend {

using core::IpcErrorCode;

std::optional<core::IpcError> DemoLauncher::connection_guard() const {
  if (is_offline()) return core::ipc_error(IpcErrorCode::offline);
  if (catalog_status_.connection == core::CatalogConnection::server_error ||
      switches_.server_error) {
    return core::ipc_error(IpcErrorCode::server_unavailable);
  }
  return std::nullopt;
}

std::optional<core::IpcError> DemoLauncher::catalog_guard() const {
  if (!catalog_status_.origin) {
    return core::ipc_error(is_offline() ? IpcErrorCode::offline : IpcErrorCode::server_unavailable);
  }
  // The embedded catalog is refused under the server error switch, unless the offline switch is
  // also set.
  if (*catalog_status_.origin == core::CatalogOrigin::embedded && switches_.server_error &&
      !switches_.offline) {
    return core::ipc_error(IpcErrorCode::server_unavailable);
  }
  return std::nullopt;
}

}  // namespace harventa::backend
