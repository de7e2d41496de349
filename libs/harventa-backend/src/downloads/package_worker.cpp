#include "downloads/package_worker.hpp"

#include <chrono>
#include <iostream>
#include <thread>

#include "downloads/install_detection.hpp"
#include "downloads/partial_hash.hpp"
#include "downloads/speed_window.hpp"
#include "downloads/transfer_pace.hpp"
#include "harventa/core/platform/file_io.hpp"

namespace harventa::backend {
namespace {

using core::DownloadState;
using core::DownloadTaskError;
using std::chrono::steady_clock;
using Kind = cloud::DownloadError::Kind;

constexpr int kAttempts = 3;
// The longest sleep between two looks at the stop signal.
constexpr auto kStopCheck = std::chrono::milliseconds(100);
constexpr auto kInstallPoll = std::chrono::milliseconds(500);
constexpr std::string_view kPluginExtension = "vst3";

struct JobOutcome {
  enum class Kind { completed, failed, stopped };
  Kind kind;
  DownloadTaskError error = DownloadTaskError::network;  // failed only

  static JobOutcome completed() { return {Kind::completed}; }
  static JobOutcome failed(DownloadTaskError error) { return {Kind::failed, error}; }
  static JobOutcome stopped() { return {Kind::stopped}; }
};

JobOutcome outcome_of(const cloud::DownloadError& error) {
  switch (error.kind) {
    case Kind::Network:
    case Kind::LocalFile:
      return JobOutcome::failed(DownloadTaskError::network);
    case Kind::NotAuthorized:
    case Kind::NotAvailable:
    case Kind::GrantExpired:
      return JobOutcome::failed(DownloadTaskError::not_authorized);
    case Kind::InvalidAnswer:
      return JobOutcome::failed(DownloadTaskError::verification_failed);
    case Kind::Stopped:
      return JobOutcome::stopped();
  }
  return JobOutcome::failed(DownloadTaskError::network);
}

bool is_accepted_exit(std::uint32_t code) { return code == 0 || code == 3010; }

// The file exists with the expected length and digest.
bool file_matches(const std::filesystem::path& path, std::uint64_t size,
                  const core::Sha256Digest& digest) {
  std::error_code error;
  const auto length = std::filesystem::file_size(path, error);
  if (error || length != size) return false;
  const auto actual = core::sha256_file(path);
  return actual && core::digest_equals(*actual, digest);
}

// One run of one job: the steps from the grant to the installed plug-in.
class PackageRun {
 public:
  PackageRun(JobBoard& board, PackageJob job)
      : board_(board),
        job_(std::move(job)),
        paths_(package_paths(board.config.packages_dir, job_)) {}

  JobOutcome run();
  // Writes the outcome into the job list, unless the job was cancelled:
  // then its partial file goes. Either way the worker then counts as ended.
  void finish(const JobOutcome& outcome);

 private:
  // Each step answers the outcome that ends the run early, or none to go on.
  std::optional<JobOutcome> fetch(const cloud::DownloadAuthorizeRequest& request,
                                  PartialHash& hash);
  std::optional<JobOutcome> verify(PartialHash& hash);
  JobOutcome install();
  JobOutcome wait_for_plugin(const FolderSnapshot& before);
  std::optional<JobOutcome> check_grant(const cloud::DownloadGrant& grant) const;
  bool on_progress(std::uint64_t bytes, PartialHash& hash);
  // Shows the bytes let through and a new speed sample, so that progress,
  // speed and time remaining follow the limit; false once the job is no
  // longer this worker's.
  bool report(std::uint64_t bytes);
  void hold_to_limit(std::uint64_t bytes);
  // Sleeps up to `duration` in short slices; false when the job was asked to stop.
  bool sleep_unless_stopped(steady_clock::duration duration) const;
  // Moves the job to `state`; false, changing nothing, once it is no longer
  // this worker's. The caller holds the list's mutex for owns().
  bool enter(DownloadState state);
  bool owns(const PackageJob* listed) const { return listed != nullptr && !stopped(); }
  StopSignal stop() const { return job_.stop->load(); }
  bool stopped() const { return stop() != StopSignal::keep_going; }

  JobBoard& board_;
  const PackageJob job_;
  const std::optional<PackagePaths> paths_;

  // The transfer attempt under way: where its answer's body started, and the
  // count last reported.
  std::optional<std::uint64_t> first_count_;
  std::uint64_t last_count_ = 0;
  TransferPace pace_;
  SpeedWindow speed_;
};

JobOutcome PackageRun::run() {
  // The checked product id and version are the only parts of the paths.
  if (!paths_) return JobOutcome::failed(DownloadTaskError::not_authorized);
  const cloud::DownloadAuthorizeRequest request{job_.product_id, core::format_semver(job_.version),
                                                job_.os, job_.arch};
  if (!core::create_private_folders(paths_->folder)) {
    return JobOutcome::failed(DownloadTaskError::network);
  }

  if (file_matches(paths_->package, job_.bytes_total, job_.expected_digest)) {
    if (job_.paid) {
      // A paid package is run only while the account may still download it.
      auto grant = cloud::authorize_download(board_.config.download_client, request,
                                             [this] { return stopped(); });
      if (!grant) return outcome_of(grant.error());
      if (auto refused = check_grant(*grant)) return *refused;
    }
    return install();
  }

  remove_quietly(paths_->package);
  PartialHash hash(paths_->partial, job_.bytes_total);
  if (auto ended = fetch(request, hash)) return *ended;
  if (auto ended = verify(hash)) return *ended;
  return install();
}

std::optional<JobOutcome> PackageRun::fetch(const cloud::DownloadAuthorizeRequest& request,
                                            PartialHash& hash) {
  const cloud::DownloadClient& client = board_.config.download_client;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    auto grant = cloud::authorize_download(client, request, [this] { return stopped(); });
    if (!grant) return outcome_of(grant.error());
    if (auto refused = check_grant(*grant)) return *refused;

    first_count_.reset();
    last_count_ = 0;
    pace_ = TransferPace();
    hash.reopen();
    auto done =
        cloud::download_with_grant(client, *grant, paths_->partial,
                                   [&](std::uint64_t bytes) { return on_progress(bytes, hash); });
    if (done) return std::nullopt;
    const bool advanced = first_count_ && last_count_ > *first_count_;
    switch (done.error().kind) {
      case Kind::GrantExpired:
        continue;
      case Kind::Network:
        if (grant->account && advanced) continue;
        return JobOutcome::failed(DownloadTaskError::network);
      default:
        return outcome_of(done.error());
    }
  }
  return JobOutcome::failed(DownloadTaskError::not_authorized);
}

std::optional<JobOutcome> PackageRun::check_grant(const cloud::DownloadGrant& grant) const {
  const auto digest = core::parse_sha256_hex(grant.sha256);
  if (grant.size_bytes == job_.bytes_total && digest &&
      core::digest_equals(*digest, job_.expected_digest)) {
    return std::nullopt;
  }
  return JobOutcome::failed(DownloadTaskError::verification_failed);
}

bool PackageRun::on_progress(std::uint64_t bytes, PartialHash& hash) {
  hash.advance(bytes);
  // The count goes back when the answer's body starts over from the
  // beginning of the file (an answer with the whole file to a resume). The
  // bytes already on disk are no part of the speed.
  if (!first_count_ || bytes < last_count_) {
    first_count_ = bytes;
    speed_.restart(bytes, board_.bandwidth_limit.load(), steady_clock::now());
  }
  last_count_ = bytes;
  if (!report(bytes)) return false;
  hold_to_limit(bytes);
  return !stopped();
}

bool PackageRun::report(std::uint64_t bytes) {
  std::lock_guard lock(board_.mutex);
  PackageJob* listed = board_.find(job_.task_id);
  if (!owns(listed)) return false;
  // The moment is taken under the list's lock, so that a reader sees the
  // count and speed of a moment before its look, never after.
  const auto now = steady_clock::now();
  const std::uint64_t count = pace_.let_through(bytes, now);
  const auto speed = speed_.sample(count, board_.bandwidth_limit.load(), now);
  listed->bytes_done = std::max(listed->bytes_done, count);
  if (speed) listed->speed = *speed;
  return true;
}

// Holds the bytes received to the limit, which is read again after every
// slice of sleep; what is shown goes on following the bytes let through.
void PackageRun::hold_to_limit(std::uint64_t bytes) {
  for (;;) {
    const auto rest = pace_.hold(bytes, board_.bandwidth_limit.load(), steady_clock::now());
    if (rest == rest.zero() || stopped()) return;
    std::this_thread::sleep_for(std::min<std::chrono::microseconds>(rest, kStopCheck));
    if (!report(bytes)) return;
  }
}

std::optional<JobOutcome> PackageRun::verify(PartialHash& hash) {
  if (!enter(DownloadState::verifying)) return JobOutcome::stopped();
  const auto digest = hash.finish();
  if (!digest || !core::digest_equals(*digest, job_.expected_digest)) {
    remove_quietly(paths_->partial);
    return JobOutcome::failed(DownloadTaskError::verification_failed);
  }
  std::error_code error;
  std::filesystem::rename(paths_->partial, paths_->package, error);
  if (error) return JobOutcome::failed(DownloadTaskError::network);
  return std::nullopt;
}

JobOutcome PackageRun::install() {
  if (!enter(DownloadState::installing)) return JobOutcome::stopped();
  if (job_.format != core::PackageFormat::exe && job_.format != core::PackageFormat::msi) {
    return JobOutcome::failed(DownloadTaskError::install_failed);
  }
  const auto& folders = board_.config.install_folders;
  const FolderSnapshot before =
      job_.has_vst3 ? scan_plugin_folders(folders, kPluginExtension) : FolderSnapshot{};
  const auto opened =
      board_.config.package_opener->open_package(paths_->package, job_.expected_digest);
  if (!opened) return JobOutcome::failed(DownloadTaskError::install_failed);
  if (std::holds_alternative<core::PackageOutcome::HashMismatch>(opened->value)) {
    remove_quietly(paths_->package);
    return JobOutcome::failed(DownloadTaskError::verification_failed);
  }
  if (std::holds_alternative<core::PackageOutcome::Cancelled>(opened->value)) {
    return JobOutcome::failed(DownloadTaskError::install_declined);
  }
  const auto exit = std::get<core::PackageOutcome::Exited>(opened->value);
  if (!is_accepted_exit(exit.code)) return JobOutcome::failed(DownloadTaskError::install_failed);
  if (!job_.has_vst3) return JobOutcome::completed();
  return wait_for_plugin(before);
}

// Looks at once, then every half second until the wait has passed, for a
// plug-in entry that the installer added or changed.
JobOutcome PackageRun::wait_for_plugin(const FolderSnapshot& before) {
  const auto deadline = steady_clock::now() + board_.config.install_wait;
  for (;;) {
    const auto after = scan_plugin_folders(board_.config.install_folders, kPluginExtension);
    if (!changed_entries(before, after).empty()) return JobOutcome::completed();
    if (steady_clock::now() >= deadline) {
      return JobOutcome::failed(DownloadTaskError::install_failed);
    }
    if (!sleep_unless_stopped(kInstallPoll)) return JobOutcome::stopped();
  }
}

bool PackageRun::sleep_unless_stopped(steady_clock::duration duration) const {
  const auto until = steady_clock::now() + duration;
  for (auto now = steady_clock::now(); now < until; now = steady_clock::now()) {
    if (stopped()) return false;
    std::this_thread::sleep_for(std::min<steady_clock::duration>(until - now, kStopCheck));
  }
  return !stopped();
}

bool PackageRun::enter(DownloadState state) {
  std::lock_guard lock(board_.mutex);
  PackageJob* listed = board_.find(job_.task_id);
  if (!owns(listed)) return false;
  listed->state = state;
  listed->speed = 0;
  if (state == DownloadState::installing) listed->bytes_done = listed->bytes_total;
  return true;
}

void PackageRun::finish(const JobOutcome& outcome) {
  const auto cancelled = [this] { return stop() == StopSignal::cancel_requested; };
  bool partial_removed = false;
  const auto remove_partial = [&] {
    if (paths_) remove_quietly(paths_->partial);
    partial_removed = true;
  };
  if (cancelled()) remove_partial();
  std::unique_lock lock(board_.mutex);
  if (cancelled() && !partial_removed) {
    lock.unlock();
    remove_partial();
    lock.lock();
  }
  // A job that was paused or cancelled meanwhile is the customer's to
  // decide, whatever this run ended with: a paused and resumed job runs again.
  core::CompletionListener listener;
  if (PackageJob* listed = board_.find(job_.task_id); owns(listed)) {
    if (outcome.kind == JobOutcome::Kind::completed) {
      listed->state = DownloadState::completed;
      listed->bytes_done = listed->bytes_total;
      listener = board_.on_completed;
    } else if (outcome.kind == JobOutcome::Kind::failed) {
      listed->state = DownloadState::failed;
      listed->error = outcome.error;
    }
    listed->speed = 0;
  }
  if (listener) {
    // Outside the list's lock: the listener saves the install to disk.
    lock.unlock();
    listener({job_.product_id, job_.version});
    lock.lock();
  }
  board_.live_workers.erase(job_.task_id);
  board_.worker_ended.notify_all();
}

}  // namespace

void run_package_worker(std::shared_ptr<JobBoard> board, PackageJob job) {
  PackageRun run(*board, std::move(job));
  JobOutcome outcome = JobOutcome::failed(DownloadTaskError::network);
  try {
    outcome = run.run();
  } catch (const std::exception& error) {
    std::cerr << "[harventa] download worker failed: " << error.what() << "\n";
  }
  run.finish(outcome);
}

}  // namespace harventa::backend
