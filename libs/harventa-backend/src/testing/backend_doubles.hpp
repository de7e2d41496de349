#pragma once

#include <cstdint>
#include <deque>
#include <expected>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "harventa/cloud/account_service.hpp"
#include "harventa/cloud/catalog_handle.hpp"
#include "harventa/core/clock.hpp"
#include "harventa/core/download_engine.hpp"

// Stand-ins for what set-up hands the backend, driven by the tests.
namespace harventa::backend::test_support {

class ManualClock final : public core::Clock {
 public:
  std::uint64_t now_ms() const override { return now; }
  std::uint64_t now = 0;
};

// A catalog whose contents and status the test replaces at will.
class ScriptedCatalog final : public cloud::CatalogHandle {
 public:
  explicit ScriptedCatalog(cloud::CatalogContents contents,
                           std::optional<core::CatalogOrigin> origin = core::CatalogOrigin::live);

  cloud::CatalogState catalog_state() const override;
  void request_refresh() override;
  void simulate_connection(bool offline, bool server_error) override;

  // Installs new contents, as a new snapshot does.
  void replace_contents(cloud::CatalogContents contents);

  mutable std::mutex mutex;
  cloud::CatalogState state;
  int refresh_requests = 0;
  std::vector<std::pair<bool, bool>> simulated;  // (offline, server_error) per call
};

// An account store that answers what the test sets.
class ScriptedAccount final : public cloud::AccountService {
 public:
  cloud::AccountStatus current_account() override { return status; }
  std::expected<cloud::MeLibrary, cloud::SessionError> fetch_library() override;
  std::expected<cloud::AccountStatus, cloud::SessionError> sign_out_account() override;

  void sign_in_as(std::string email);

  cloud::AccountStatus status;
  std::expected<cloud::MeLibrary, cloud::SessionError> library = cloud::MeLibrary{};
  std::optional<cloud::SessionError> sign_out_failure;
  int library_fetches = 0;
};

// A download engine that only records what it is asked; the test says which
// downloads complete.
class ScriptedEngine final : public core::DownloadEngine {
 public:
  core::DownloadTask start(const core::DownloadRequest& request) override;
  std::vector<core::CompletedDownload> bring_up_to_date(std::uint64_t now_ms,
                                                        bool offline) override;
  std::optional<core::DownloadTask> pause(std::string_view task_id) override;
  std::optional<core::DownloadTask> resume(std::string_view task_id) override;
  bool cancel(std::string_view task_id) override;
  std::optional<std::string> take_failed_for_retry(std::string_view task_id) override;
  void stop_all() override {
    ++stops;
    tasks.clear();
  }
  std::vector<core::DownloadTask> list() const override { return tasks; }
  std::optional<core::DownloadTask> view(std::string_view task_id) const override;
  core::DownloadPhase phase_of(std::string_view product_id) const override;
  void set_transfer_limit(std::uint32_t kbps) override { limits.push_back(kbps); }
  // Its completions are reported by the next update only.
  void set_completion_listener(core::CompletionListener) override {}

  std::vector<core::DownloadRequest> requests;
  std::vector<core::DownloadTask> tasks;
  std::deque<core::CompletedDownload> completions;  // reported by the next update
  std::vector<std::uint32_t> limits;
  int stops = 0;
};

}  // namespace harventa::backend::test_support
