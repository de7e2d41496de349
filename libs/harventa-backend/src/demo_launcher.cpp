#include "demo_launcher.hpp"

namespace harventa::backend {

DemoConfig build_demo_config(core::HostInfo host, std::string download_dir,
                             std::unique_ptr<core::Clock> clock) {
  return {
      .host = std::move(host), .download_dir = std::move(download_dir), .clock = std::move(clock)};
}

DemoLauncher::DemoLauncher(DemoConfig config, DemoWorld world, Downloads downloads)
    : demo_account_name_(std::move(world.account_name)),
      catalog_(std::move(config.catalog)),
      installation_id_(std::move(config.installation_id)),
      media_base_url_(std::move(config.media_base_url)),
      make_large_catalog_(std::move(world.large_catalog)),
      entitlements_(std::move(world.entitlements)),
      account_(std::move(config.account)),
      host_(std::move(config.host)),
      clock_(std::move(config.clock)),
      downloads_(std::move(downloads.engine)),
      package_engine_(downloads.real_packages),
      settings_(std::move(config.download_dir), std::move(config.settings_path)),
      clock_follows_system_(!world.fixed_instant),
      account_mode_(config.account_mode) {
  InstalledVersions from_file;
  if (config.installs_path) {
    installs_file_ = std::make_shared<InstallsFile>(*config.installs_path);
    from_file = installs_file_->load();
    if (package_engine_) {
      // Saved as soon as it completes: the launcher may be closed before the next command.
      downloads_->set_completion_listener(
          [installs = installs_file_](const core::CompletedDownload& done) {
            installs->record(done.product_id, done.version);
          });
    }
  }
  if (account_mode_ == AccountMode::demo) installed_ = std::move(world.installed);
  for (const auto& [product_id, version] : from_file) {
    installed_.insert_or_assign(product_id, version);
    package_installs_.insert(product_id);
  }

  catalog_status_ = catalog_status_of(catalog_->catalog_state());
  contents_ = std::make_shared<const cloud::CatalogContents>();

  if (clock_follows_system_) {
    set_demo_clock_to_system_time();
  } else {
    demo_clock_ = *world.fixed_instant;
  }

  if (auto loaded = settings_.load_file(); loaded && loaded->bandwidth_limit_kbps) {
    downloads_->set_transfer_limit(*loaded->bandwidth_limit_kbps);
  }
  refresh_catalog_state();
  sync_account_session();
}

}  // namespace harventa::backend
