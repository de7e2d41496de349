#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "account/account_session.hpp"
#include "catalog/catalog_index.hpp"
#include "harventa/backend/demo_config.hpp"
#include "harventa/core/download_engine.hpp"
#include "installs/install_registry.hpp"
#include "settings/dev_switches.hpp"
#include "settings/user_settings.hpp"
#include "views/product_views.hpp"

// The launcher backend's one implementation, DemoLauncher: a front over the
// catalog index, the account session, the install registry, the settings and
// developer switches and the download engine, which keeps the order in which
// an operation brings them up to date. Its operations are spread over the
// files named after what they serve: views, product operations, session
// operations and settings.
namespace harventa::backend {

// The engine the downloads run on; `real_packages` when it fetches and runs
// real installer packages rather than simulating them.
struct Downloads {
  std::unique_ptr<core::DownloadEngine> engine;
  bool real_packages = false;
};

// What the demo world gives the launcher; build_demo_launcher makes it of the
// demo data set.
struct DemoWorld {
  DemoAccount account;
  InstalledVersions installed;  // the demo account's installed products
  // The present of the pages when no catalog service gives the time; none:
  // the system time at each catalog refresh.
  std::optional<core::UtcTimestamp> fixed_instant;
  LargeCatalog large_catalog;
};

class DemoLauncher final : public LauncherBackend {
 public:
  DemoLauncher(DemoConfig config, DemoWorld world, Downloads downloads);

  std::chrono::milliseconds latency() override;
  core::Session get_session() override;
  Answer<core::Session> sign_in() override;
  Answer<core::Session> sign_out() override;
  Answer<core::Home> get_home() override;
  Answer<core::CatalogPage> get_catalog(const core::CatalogQuery& query) override;
  Answer<core::ProductDetail> get_product(std::string_view product_id) override;
  Answer<core::ProductActions> get_product_actions(std::string_view product_id) override;
  Answer<core::LibraryPage> get_library() override;
  Answer<std::vector<core::AnnouncementView>> list_announcements() override;
  Answer<core::ProductActions> claim_free_product(std::string_view product_id) override;
  Answer<core::DownloadTask> start_download(std::string_view product_id) override;
  Answer<core::DownloadTask> pause_download(std::string_view task_id) override;
  Answer<core::DownloadTask> resume_download(std::string_view task_id) override;
  Answer<void> cancel_download(std::string_view task_id) override;
  Answer<core::DownloadTask> retry_download(std::string_view task_id) override;
  std::vector<core::DownloadTask> list_downloads() override;
  Answer<core::ProductActions> uninstall_product(std::string_view product_id) override;
  Answer<core::OpenProductResult> open_product(std::string_view product_id) override;
  Answer<core::OpenLinkResult> open_external_link(std::string_view url) override;
  core::Settings get_settings() override;
  Answer<core::Settings> update_settings(const core::SettingsPatch& patch) override;
  core::DevState get_dev_state() override;
  core::DevState update_dev_state(const core::DevStatePatch& patch) override;
  core::CatalogStatus get_catalog_status() override;
  core::CatalogStatus refresh_catalog() override;

 private:
  // What most operations do first (demo_launcher.cpp): bring the downloads
  // and their installs up to the clock, then the catalog and the present,
  // then the owned library.
  void sync_demo_state();
  void refresh_catalog_state();

  // The refusals many operations share (demo_launcher.cpp).
  bool is_offline() const;
  std::optional<core::IpcError> connection_guard() const;
  std::optional<core::IpcError> catalog_guard() const;

  // Per-product lookups (product_state.cpp).
  Ownership ownership_of(std::string_view product_id) const;
  std::optional<core::SemanticVersion> installed_version_of(std::string_view product_id) const;
  core::HostInfo host_platform_info() const;
  ViewContext view_context() const;
  ProductStateInput product_state(const core::ProductManifest& product) const;
  core::ProductCard product_card(const core::ProductManifest& product,
                                 const ViewContext& context) const;
  core::ProductCard product_card(const core::ProductManifest& product, const ViewContext& context,
                                 const ProductStateInput& state) const;
  core::ProductActions product_actions(const core::ProductManifest& product) const;
  core::DataSource data_source() const;
  // The visible announcements in their order (view_operations.cpp).
  std::vector<core::AnnouncementView> announcement_views(const ViewContext& context) const;

  std::unique_ptr<core::Clock> clock_;
  std::unique_ptr<core::DownloadEngine> downloads_;
  bool real_packages_;
  InstallRegistry installs_;
  CatalogIndex catalog_;
  AccountSession session_;
  UserSettings settings_;
  DevSwitches switches_;
  core::HostInfo host_;  // as detected
  std::optional<std::string> media_base_url_;
  bool clock_follows_system_;
  core::UtcTimestamp demo_clock_;  // the present of the pages
};

}  // namespace harventa::backend
