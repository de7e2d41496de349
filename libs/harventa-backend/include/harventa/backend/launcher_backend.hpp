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

// The operations of LauncherBackend that serve a command each, in its order,
// the command named as its operation: X(operation, the argument record the
// command reads, void for none). The app's command table and permissions and
// the page's list of commands follow this list.
#define HARVENTA_LAUNCHER_OPERATIONS(X)     \
  X(get_session, void)                      \
  X(sign_in, void)                          \
  X(sign_out, void)                         \
  X(get_home, void)                         \
  X(get_catalog, core::CatalogQuery)        \
  X(get_product, core::ProductArgs)         \
  X(get_product_actions, core::ProductArgs) \
  X(get_library, void)                      \
  X(list_announcements, void)               \
  X(claim_free_product, core::ProductArgs)  \
  X(start_download, core::ProductArgs)      \
  X(pause_download, core::TaskArgs)         \
  X(resume_download, core::TaskArgs)        \
  X(cancel_download, core::TaskArgs)        \
  X(retry_download, core::TaskArgs)         \
  X(list_downloads, void)                   \
  X(uninstall_product, core::ProductArgs)   \
  X(open_product, core::ProductArgs)        \
  X(open_external_link, core::LinkArgs)     \
  X(get_settings, void)                     \
  X(update_settings, core::SettingsPatch)   \
  X(get_dev_state, void)                    \
  X(update_dev_state, core::DevStatePatch)  \
  X(get_catalog_status, void)               \
  X(refresh_catalog, void)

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
