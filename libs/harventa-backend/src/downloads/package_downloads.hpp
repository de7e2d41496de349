#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "harventa/backend/package_download_config.hpp"
#include "harventa/core/download_engine.hpp"

namespace harventa::backend {

struct JobBoard;

// The download engine of real installer packages: one job at a time, on a
// worker thread of its own, authorised by a grant, fetched into a resumable
// partial file, verified by size and SHA-256, run by the package opener and
// confirmed in the plug-in folders. Used under the backend mutex; the workers
// report into a job list of their own.
class PackageDownloads final : public core::DownloadEngine {
 public:
  explicit PackageDownloads(PackageDownloadConfig config);
  // Cancels every job and waits for the workers to end.
  ~PackageDownloads() override;
  PackageDownloads(const PackageDownloads&) = delete;
  PackageDownloads& operator=(const PackageDownloads&) = delete;

  core::DownloadTask start(const core::DownloadRequest& request) override;
  // Starts the next queued job when no worker is alive, then reports the
  // jobs completed since the last call (the arguments are unused).
  std::vector<core::CompletedDownload> bring_up_to_date(std::uint64_t now_ms,
                                                        bool offline) override;
  std::optional<core::DownloadTask> pause(std::string_view task_id) override;
  std::optional<core::DownloadTask> resume(std::string_view task_id) override;
  bool cancel(std::string_view task_id) override;
  std::optional<std::string> take_failed_for_retry(std::string_view task_id) override;
  // Cancels every job that can be cancelled.
  void stop_all() override;
  std::vector<core::DownloadTask> list() const override;
  std::optional<core::DownloadTask> view(std::string_view task_id) const override;
  core::DownloadPhase phase_of(std::string_view product_id) const override;
  void set_transfer_limit(std::uint32_t kbps) override;
  // Called by a worker once its job shows completed, before the worker
  // counts as ended.
  void set_completion_listener(core::CompletionListener listener) override;

 private:
  void schedule_next();
  // Cancels the jobs that `pick` selects; true when there was one.
  template <class Pick>
  bool cancel_where(Pick pick);

  std::shared_ptr<JobBoard> board_;
  std::set<std::string> reported_;  // completed jobs already handed out
  std::uint32_t next_number_ = 1;
};

}  // namespace harventa::backend
