/*
 * Builds the launcher's parts in dependency order and brings them up to date before operations use
 * them. A sync runs from downloads to installs, then catalog and page time, then the owned
 * library. The guards turn catalog status and developer switches into shared refusals.
 */
#include "demo_launcher.hpp"

namespace harventa::backend {
namespace {

using core::IpcErrorCode;

// Five minutes, as the age limit for the owned library.
constexpr std::uint64_t kLibraryMaxAgeMs = 300'000;

}  // namespace

// Sets three fields only; the others keep their defaults until the caller fills them in.
DemoConfig build_demo_config(core::HostInfo host, std::string download_dir,
                             std::unique_ptr<core::Clock> clock) {
  return {
      .host = std::move(host), .download_dir = std::move(download_dir), .clock = std::move(clock)};
}

// Members initialize in declaration order: the clock, engine and package flag must precede the
// registry and session that take them.
DemoLauncher::DemoLauncher(DemoConfig config, DemoWorld world, Downloads downloads)
    : clock_(std::move(config.clock)),
      downloads_(std::move(downloads.engine)),
      real_packages_(downloads.real_packages),
      installs_(config.account_mode == AccountMode::demo ? std::move(world.installed)
                                                         : InstalledVersions{},
                config.installs_path, real_packages_),
      catalog_(std::move(config.catalog), std::move(config.installation_id),
               std::move(world.large_catalog)),
      session_(config.account_mode, std::move(config.account), std::move(world.account),
               real_packages_, *clock_, *downloads_),
      settings_(std::move(config.download_dir), std::move(config.settings_path)),
      host_(std::move(config.host)),
      media_base_url_(std::move(config.media_base_url)),
      clock_follows_system_(!world.fixed_instant),
      demo_clock_(world.fixed_instant.value_or(core::UtcTimestamp{})) {
  if (auto listener = installs_.completion_listener()) {
    downloads_->set_completion_listener(std::move(listener));
  }
  if (auto loaded = settings_.load_file(); loaded && loaded->bandwidth_limit_kbps) {
    downloads_->set_transfer_limit(*loaded->bandwidth_limit_kbps);
  }
  refresh_catalog_state();
  session_.sync();
}

void DemoLauncher::sync_demo_state() {
  // is_offline() still sees the catalog status from before this sync's refresh, so a connection
  // change found below reaches the downloads at the next sync.
  installs_.add(downloads_->bring_up_to_date(clock_->now_ms(), is_offline()));
  refresh_catalog_state();
  session_.refresh_library(kLibraryMaxAgeMs);
}

void DemoLauncher::refresh_catalog_state() {
  catalog_.refresh();
  if (clock_follows_system_) {
    demo_clock_ = core::format_rfc3339_utc(static_cast<std::int64_t>(core::now_unix_seconds()));
  }
}

bool DemoLauncher::is_offline() const {
  return catalog_.status().connection == core::CatalogConnection::offline || switches_.offline;
}

std::optional<core::IpcError> DemoLauncher::connection_guard() const {
  // Offline wins when both conditions hold.
  if (is_offline()) return core::ipc_error(IpcErrorCode::offline);
  if (catalog_.status().connection == core::CatalogConnection::server_error ||
      switches_.server_error) {
    return core::ipc_error(IpcErrorCode::server_unavailable);
  }
  return std::nullopt;
}

std::optional<core::IpcError> DemoLauncher::catalog_guard() const {
  const std::optional<core::CatalogOrigin>& origin = catalog_.status().origin;
  if (!origin) {
    return core::ipc_error(is_offline() ? IpcErrorCode::offline : IpcErrorCode::server_unavailable);
  }
  // The server error switch also refuses the embedded catalog, unless the offline switch is on:
  // with both on, the embedded catalog is served.
  if (*origin == core::CatalogOrigin::embedded && switches_.server_error && !switches_.offline) {
    return core::ipc_error(IpcErrorCode::server_unavailable);
  }
  return std::nullopt;
}

}  // namespace harventa::backend
