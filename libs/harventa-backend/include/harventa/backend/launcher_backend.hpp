#pragma once

#include <chrono>
#include <expected>
#include <string_view>
#include <vector>

#include "harventa/core/account_records.hpp"
#include "harventa/core/arguments.hpp"
#include "harventa/core/catalog_records.hpp"
#include "harventa/core/download_records.hpp"
#include "harventa/core/ipc_error.hpp"
#include "harventa/core/settings_records.hpp"
#include "harventa/core/status_records.hpp"

namespace harventa::backend {

template <class T>
using Answer = std::expected<T, core::IpcError>;

// The launcher behind the commands: one operation per command, after
// `latency`, which the command layer sleeps (outside its lock) before each
// call. The command layer calls one operation at a time under its mutex.
class LauncherBackend {
 public:
  virtual ~LauncherBackend() = default;

  virtual std::chrono::milliseconds latency() = 0;
  virtual core::Session get_session() = 0;
  virtual Answer<core::Session> sign_in() = 0;
  virtual Answer<core::Session> sign_out() = 0;
  virtual Answer<core::Home> get_home() = 0;
  virtual Answer<core::CatalogPage> get_catalog(const core::CatalogQuery& query) = 0;
  virtual Answer<core::ProductDetail> get_product(std::string_view product_id) = 0;
  virtual Answer<core::ProductActions> get_product_actions(std::string_view product_id) = 0;
  virtual Answer<core::LibraryPage> get_library() = 0;
  virtual Answer<std::vector<core::AnnouncementView>> list_announcements() = 0;
  virtual Answer<core::ProductActions> claim_free_product(std::string_view product_id) = 0;
  virtual Answer<core::DownloadTask> start_download(std::string_view product_id) = 0;
  virtual Answer<core::DownloadTask> pause_download(std::string_view task_id) = 0;
  virtual Answer<core::DownloadTask> resume_download(std::string_view task_id) = 0;
  // Succeeds with nothing; the command answers null.
  virtual Answer<void> cancel_download(std::string_view task_id) = 0;
  virtual Answer<core::DownloadTask> retry_download(std::string_view task_id) = 0;
  virtual std::vector<core::DownloadTask> list_downloads() = 0;
  virtual Answer<core::ProductActions> uninstall_product(std::string_view product_id) = 0;
  virtual Answer<core::OpenProductResult> open_product(std::string_view product_id) = 0;
  virtual Answer<core::OpenLinkResult> open_external_link(std::string_view url) = 0;
  virtual core::Settings get_settings() = 0;
  virtual Answer<core::Settings> update_settings(const core::SettingsPatch& patch) = 0;
  virtual core::DevState get_dev_state() = 0;
  virtual core::DevState update_dev_state(const core::DevStatePatch& patch) = 0;
  virtual core::CatalogStatus get_catalog_status() = 0;
  virtual core::CatalogStatus refresh_catalog() = 0;
};

}  // namespace harventa::backend
