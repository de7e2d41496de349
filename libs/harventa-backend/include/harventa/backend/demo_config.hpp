#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "harventa/backend/account_mode.hpp"
#include "harventa/backend/launcher_backend.hpp"
#include "harventa/backend/package_download_config.hpp"
#include "harventa/core/clock.hpp"
#include "harventa/core/platform/host.hpp"

namespace harventa::cloud {
class AccountService;
class CatalogHandle;
}  // namespace harventa::cloud

namespace harventa::backend {

// What the backend is built from. Without a catalog handle it shows the demo
// data set's catalog at the fixed demo instant; without package downloads it
// runs the simulated download queue.
struct DemoConfig {
  core::HostInfo host{};
  std::string download_dir{};  // shown in the settings, never changed
  std::unique_ptr<core::Clock> clock{};
  std::shared_ptr<cloud::CatalogHandle> catalog{};
  std::string installation_id = "demo-installation";  // the rollout unit
  std::optional<std::string> media_base_url{};
  std::optional<std::filesystem::path> settings_path{};
  std::shared_ptr<cloud::AccountService> account{};
  AccountMode account_mode = AccountMode::demo;
  std::optional<PackageDownloadConfig> package_downloads{};  // absent: the simulated queue
  std::optional<std::filesystem::path> installs_path{};
};

DemoConfig build_demo_config(core::HostInfo host, std::string download_dir,
                             std::unique_ptr<core::Clock> clock);

// Stops the program when the embedded demo data set does not load.
std::unique_ptr<LauncherBackend> build_demo_launcher(DemoConfig config);

}  // namespace harventa::backend
