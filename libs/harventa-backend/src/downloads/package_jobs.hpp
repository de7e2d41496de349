#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "downloads/download_tasks.hpp"
#include "harventa/backend/package_download_config.hpp"
#include "harventa/core/download_engine.hpp"

namespace harventa::backend {

// Read by the worker at every progress report; only the engine writes it.
enum class StopSignal : std::uint8_t { keep_going, pause_requested, cancel_requested };

// Its bytes_done are never lowered by progress reports.
struct PackageJob : TaskRecord {
  PackageJob(std::string id, const core::DownloadRequest& request);

  core::Sha256Digest expected_digest;
  core::PackageFormat format = core::PackageFormat::exe;
  core::Os os = core::Os::windows;
  core::Arch arch = core::Arch::x64;
  bool paid = false;
  bool has_vst3 = true;
  std::shared_ptr<std::atomic<StopSignal>> stop =
      std::make_shared<std::atomic<StopSignal>>(StopSignal::keep_going);
  std::uint64_t speed = 0;  // bytes per second, 0 outside the transfer
};

core::DownloadTask job_view(const PackageJob& job);

// The state the engine shares with its workers.
struct JobBoard {
  explicit JobBoard(PackageDownloadConfig settings) : config(std::move(settings)) {}

  const PackageDownloadConfig config;
  std::atomic<std::uint64_t> bandwidth_limit{0};  // bytes per second, 0 for none

  std::mutex mutex;  // guards what follows
  std::vector<PackageJob> jobs;
  // Task ids of the jobs whose worker has not ended yet, listed or not: a
  // cancelled job leaves the list while its worker winds down.
  std::set<std::string> live_workers;
  std::condition_variable worker_ended;
  core::CompletionListener on_completed;

  // The listed job with this id, or null; the caller holds the mutex.
  PackageJob* find(std::string_view task_id);
};

// Where a job's files go under the packages folder:
// <product id>/<version>/<product id>-<version>.<format>, and the partial
// file beside it with ".part" appended.
struct PackagePaths {
  std::filesystem::path folder;
  std::filesystem::path package;
  std::filesystem::path partial;
};

// None when the product id or the version would not make a safe path.
std::optional<PackagePaths> package_paths(const std::filesystem::path& packages_dir,
                                          const PackageJob& job);

// Removes a file, ignoring every error.
void remove_quietly(const std::filesystem::path& path);

}  // namespace harventa::backend
