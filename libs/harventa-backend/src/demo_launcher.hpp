#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "harventa/backend/demo_config.hpp"
#include "harventa/backend/entitlements.hpp"
#include "harventa/backend/user_settings.hpp"
#include "harventa/cloud/account_service.hpp"
#include "harventa/cloud/catalog_handle.hpp"
#include "harventa/core/download_engine.hpp"
#include "harventa/core/manifest/announcement_manifest.hpp"
#include "harventa/core/manifest/product_manifest.hpp"
#include "harventa/core/manifest/release_manifest.hpp"
#include "harventa/core/product_actions.hpp"
#include "installs_file.hpp"
#include "product_views.hpp"

namespace harventa::backend {

// What the account holds of one product; no source for states that are no
// licence.
struct Ownership {
  core::EntitlementState state = core::EntitlementState::not_owned;
  std::optional<core::EntitlementSource> source;
};

struct DevSwitches {
  bool offline = false;
  bool server_error = false;
  std::uint32_t latency_ms = 0;
  core::HostPreset host_preset = core::HostPreset::detected;
  bool large_catalog = false;
  bool empty_account = false;
  bool fail_next_download = false;
  bool fail_next_verification = false;
};

// The engine the downloads run on; `real_packages` when it fetches and runs
// real installer packages rather than simulating them.
struct Downloads {
  std::unique_ptr<core::DownloadEngine> engine;
  bool real_packages = false;
};

// Makes what the large-catalog switch adds after the catalog's products and
// releases; called once, on first use.
using LargeCatalog = std::function<cloud::CatalogContents()>;

// What the demo world gives the launcher; build_demo_launcher makes it of the
// demo data set.
struct DemoWorld {
  std::string account_name;     // the demo account, signed in locally
  EntitlementMap entitlements;  // the demo account's licences
  InstalledVersions installed;  // the demo account's installed products
  // The present of the pages when no catalog service gives the time; none:
  // the system time at each catalog refresh.
  std::optional<core::UtcTimestamp> fixed_instant;
  LargeCatalog large_catalog;
};

// The catalog handle's status without its contents.
core::CatalogStatus catalog_status_of(const cloud::CatalogState& state);

// The one launcher backend. Its operations are spread over the files named
// after what they serve: state synchronisation, sessions, views, product
// operations, settings and developer switches.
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
  // State synchronisation (state_sync.cpp).
  void sync_demo_state();
  void refresh_catalog_state();
  void rebuild_catalog(bool large_catalog);
  void sync_account_session();
  void refresh_library(std::uint64_t max_age_ms);
  void forget_library();
  void stop_downloads();
  void set_demo_clock_to_system_time();

  // Per-product lookups (product_state.cpp).
  const core::ProductManifest* find_product(std::string_view product_id) const;
  const core::ProductManifest* find_listed_product(std::string_view product_id) const;
  Ownership ownership_of(std::string_view product_id) const;
  std::optional<core::SemanticVersion> installed_version_of(std::string_view product_id) const;
  core::DownloadPhase download_phase_of(std::string_view product_id) const;
  std::span<const core::ReleaseManifest> releases_of(std::string_view product_id) const;
  const std::vector<const core::ProductManifest*>& catalog_in_order(core::CatalogSort sort) const;
  // Every product the backend works with is an element of products_.
  std::size_t position_of(const core::ProductManifest& product) const;
  const core::ReleaseFit& release_fit(const core::ProductManifest& product,
                                      const ViewContext& context) const;
  core::HostInfo host_platform_info() const;
  bool is_offline() const;
  ViewContext view_context() const;
  ProductStateInput product_state(const core::ProductManifest& product) const;
  core::ProductCard product_card(const core::ProductManifest& product,
                                 const ViewContext& context) const;
  core::ProductCard product_card(const core::ProductManifest& product, const ViewContext& context,
                                 const ProductStateInput& state) const;
  core::ProductActions product_actions(const core::ProductManifest& product) const;
  core::DataSource data_source() const;

  // The visible announcements in their order (views.cpp).
  std::vector<core::AnnouncementView> announcement_views(const ViewContext& context) const;

  // The refusals many operations share (guards.cpp) and the session record
  // (session_operations.cpp).
  std::optional<core::IpcError> connection_guard() const;
  std::optional<core::IpcError> catalog_guard() const;
  core::Session current_session();

  std::string demo_account_name_;
  std::shared_ptr<cloud::CatalogHandle> catalog_;
  std::shared_ptr<const cloud::CatalogContents> contents_;
  core::CatalogStatus catalog_status_;
  std::string installation_id_;
  std::optional<std::string> media_base_url_;
  std::vector<core::ProductManifest> products_;
  std::unordered_map<std::string, std::size_t> product_index_;  // id -> first position
  // product id -> the bundles that list it
  std::unordered_map<std::string, std::vector<std::string>> bundles_including_;
  std::unordered_map<std::string, std::vector<core::ReleaseManifest>> releases_by_product_;
  // The listed products in the catalog's orders.
  std::vector<const core::ProductManifest*> catalog_by_newest_;
  std::vector<const core::ProductManifest*> catalog_by_title_;
  // What the cards show of each product's releases, by position in products_.
  std::vector<ReleaseSummary> release_summaries_;
  // The release fit of each product for one host and channel, by position in
  // products_, worked out as the views need it; a rebuild, another host or
  // another channel starts it again.
  struct ReleaseFits {
    core::HostInfo host;
    bool beta_channel = false;
    std::vector<std::optional<core::ReleaseFit>> by_position;
  };
  mutable std::optional<ReleaseFits> release_fits_;
  std::vector<core::AnnouncementManifest> announcements_;
  LargeCatalog make_large_catalog_;
  std::optional<cloud::CatalogContents> large_catalog_;  // made on first use
  std::optional<std::string> signed_in_name_;
  std::optional<std::string> expired_name_;
  EntitlementMap entitlements_;  // the demo account's
  std::shared_ptr<cloud::AccountService> account_;
  EntitlementMap library_;  // the web account's owned library
  std::optional<std::string> library_name_;
  std::map<std::string, core::SemanticVersion> installed_;
  core::HostInfo host_;
  std::unique_ptr<core::Clock> clock_;
  std::unique_ptr<core::DownloadEngine> downloads_;
  bool package_engine_ = false;
  std::set<std::string> package_installs_;
  std::shared_ptr<InstallsFile> installs_file_;  // shared with the download workers
  core::UtcTimestamp demo_clock_;                // the present of the pages

  std::optional<std::uint64_t> library_fetched_at_;
  UserSettings settings_;
  DevSwitches switches_;
  bool clock_follows_system_ = false;
  AccountMode account_mode_ = AccountMode::demo;
};

}  // namespace harventa::backend
