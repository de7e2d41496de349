/*
 * Downloads packages one at a time on detached worker threads that share a job board with this
 * class. start and resume queue a job, and schedule_next hands the first queued one to a worker;
 * pause and cancel reach that worker through the job's stop signal. The board's mutex guards the
 * job list and the set of live workers. schedule_next takes that mutex itself, so callers release
 * it first. bring_up_to_date also calls schedule_next, which moves the queue on after a worker has
 * ended.
 */
#include "downloads/package_downloads.hpp"

#include <algorithm>
#include <iostream>
#include <system_error>
#include <thread>

#include "downloads/download_tasks.hpp"
#include "downloads/package_jobs.hpp"
#include "downloads/package_worker.hpp"

namespace harventa::backend {
namespace {

using core::DownloadState;
using core::DownloadTaskError;

}  // namespace

PackageDownloads::PackageDownloads(PackageDownloadConfig config)
    : board_(std::make_shared<JobBoard>(std::move(config))) {}

PackageDownloads::~PackageDownloads() {
  std::unique_lock lock(board_->mutex);
  for (PackageJob& job : board_->jobs) {
    // Only keep_going is replaced, so a cancel already requested is not weakened to a pause. A
    // failed exchange overwrites `running`, which is why each job gets a fresh one.
    auto running = StopSignal::keep_going;
    job.stop->compare_exchange_strong(running, StopSignal::pause_requested);
  }
  // Waiting releases the mutex, so workers can still reach the board to finish. The set also
  // covers workers whose jobs were cancelled and have left the list.
  board_->worker_ended.wait(lock, [this] { return board_->live_workers.empty(); });
}

core::DownloadTask PackageDownloads::start(const core::DownloadRequest& request) {
  PackageJob job("pkg-" + std::to_string(next_number_++), request);
  const std::string task_id = job.task_id;
  {
    std::lock_guard lock(board_->mutex);
    board_->jobs.push_back(std::move(job));
  }
  schedule_next();
  return view(task_id).value();
}

// At most one job is active, and none starts while any worker, even one of a
// job that left the list, is still winding down: two workers never share a
// partial file.
void PackageDownloads::schedule_next() {
  std::unique_lock lock(board_->mutex);
  // A job paused and resumed quickly is queued again while its old worker is still ending; it
  // stays queued until that worker is gone.
  if (!board_->live_workers.empty()) return;
  auto& jobs = board_->jobs;
  if (std::ranges::any_of(jobs, [](const PackageJob& job) { return is_active(job.state); })) {
    return;
  }
  const auto next = std::ranges::find(jobs, DownloadState::queued, &PackageJob::state);
  if (next == jobs.end()) return;
  next->error.reset();
  next->state = DownloadState::downloading;
  next->stop->store(StopSignal::keep_going);
  // State and live entry are set under the lock before the thread exists, so no other call can
  // pick this job or start a second worker.
  board_->live_workers.insert(next->task_id);
  try {
    // The thread gets copies of the job and of the shared board pointer, so it depends neither on
    // the job's place in the list nor on this object.
    std::thread(run_package_worker, board_, *next).detach();
  } catch (const std::system_error& error) {
    // Without this the set would never become empty again: no further job could start and the
    // destructor would wait forever.
    board_->live_workers.erase(next->task_id);
    next->state = DownloadState::failed;
    // A network error is one that resume accepts, so the user can try this job again.
    next->error = DownloadTaskError::network;
    lock.unlock();
    std::cerr << "[harventa] cannot start a download worker: " << error.what() << "\n";
  }
}

std::vector<core::CompletedDownload> PackageDownloads::bring_up_to_date(std::uint64_t, bool) {
  schedule_next();
  std::vector<core::CompletedDownload> completed;
  std::lock_guard lock(board_->mutex);
  auto& jobs = board_->jobs;
  for (const PackageJob& job : jobs) {
    // insert succeeds only the first time an id is seen, so each completion is handed out once
    // however often this is called.
    if (job.state == DownloadState::completed && reported_.insert(job.task_id).second) {
      completed.push_back({job.product_id, job.version});
    }
  }
  // Trimming follows the reporting, so no completed job is dropped before it was handed out.
  // Forgetting the trimmed ids keeps reported_ from growing without end.
  trim_completed(jobs, [&](const PackageJob& job) { reported_.erase(job.task_id); });
  return completed;
}

std::optional<core::DownloadTask> PackageDownloads::pause(std::string_view task_id) {
  std::lock_guard lock(board_->mutex);
  PackageJob* job = board_->find(task_id);
  if (job == nullptr) return std::nullopt;
  // A job in any other state, such as verifying or installing, is returned unchanged.
  if (job->state == DownloadState::queued || job->state == DownloadState::downloading) {
    // The job shows as paused at once, though its worker may take a while to notice. For a queued
    // job the signal has no reader, and schedule_next resets it before a later start.
    job->stop->store(StopSignal::pause_requested);
    job->state = DownloadState::paused;
    job->speed = 0;
  }
  return job_view(*job);
}

std::optional<core::DownloadTask> PackageDownloads::resume(std::string_view task_id) {
  {
    std::lock_guard lock(board_->mutex);
    PackageJob* job = board_->find(task_id);
    if (job == nullptr) return std::nullopt;
    // Other failures are not resumed here; take_failed_for_retry removes those jobs so that they
    // can start over.
    const bool resumable_failure =
        job->state == DownloadState::failed && (job->error == DownloadTaskError::network ||
                                                job->error == DownloadTaskError::not_authorized);
    if (job->state != DownloadState::paused && !resumable_failure) return job_view(*job);
    job->error.reset();
    job->state = DownloadState::queued;
  }
  schedule_next();
  return view(task_id);
}

// Shared by cancel and stop_all: removes the picked jobs that can be cancelled and answers whether
// there was one.
template <class Pick>
bool PackageDownloads::cancel_where(Pick pick) {
  std::vector<std::filesystem::path> orphaned_partials;  // of jobs without a live worker
  bool cancelled = false;
  {
    std::lock_guard lock(board_->mutex);
    std::erase_if(board_->jobs, [&](const PackageJob& job) {
      if (!pick(job) || !is_cancellable(job.state)) return false;
      // Set before the job leaves the list, since afterwards the board has no way to reach its
      // worker.
      job.stop->store(StopSignal::cancel_requested);
      // A live worker may still be writing its partial file, so only files of jobs without one are
      // deleted from here.
      if (!board_->live_workers.contains(job.task_id)) {
        if (auto paths = package_paths(board_->config.packages_dir, job)) {
          orphaned_partials.push_back(paths->partial);
        }
      }
      cancelled = true;
      return true;
    });
  }
  // Deleting after the lock is released keeps slow file work from holding up the workers and other
  // calls.
  for (const auto& partial : orphaned_partials) remove_quietly(partial);
  if (cancelled) schedule_next();
  return cancelled;
}

bool PackageDownloads::cancel(std::string_view task_id) {
  return cancel_where([&](const PackageJob& job) { return job.task_id == task_id; });
}

// Every job is marked first and the next job is looked for once at the end,
// so no worker is started for a job that is about to be cancelled.
void PackageDownloads::stop_all() {
  // Jobs being verified or installed do not pass is_cancellable, so they stay in the list and run
  // on.
  cancel_where([](const PackageJob&) { return true; });
}

// A transfer that failed resumes; a package that failed its check or its
// installer starts over.
std::optional<std::string> PackageDownloads::take_failed_for_retry(std::string_view task_id) {
  std::lock_guard lock(board_->mutex);
  // The namespace is needed: the plain name would find this member and not the shared template.
  return backend::take_failed_for_retry(
      board_->jobs, task_id,
      {DownloadTaskError::verification_failed, DownloadTaskError::install_declined,
       DownloadTaskError::install_failed});
}

std::vector<core::DownloadTask> PackageDownloads::list() const {
  std::lock_guard lock(board_->mutex);
  std::vector<core::DownloadTask> views;
  views.reserve(board_->jobs.size());
  for (const PackageJob& job : board_->jobs) views.push_back(job_view(job));
  return views;
}

std::optional<core::DownloadTask> PackageDownloads::view(std::string_view task_id) const {
  std::lock_guard lock(board_->mutex);
  const PackageJob* job = board_->find(task_id);
  if (job == nullptr) return std::nullopt;
  return job_view(*job);
}

core::DownloadPhase PackageDownloads::phase_of(std::string_view product_id) const {
  std::lock_guard lock(board_->mutex);
  return newest_unfinished_phase(board_->jobs, product_id);
}

void PackageDownloads::set_transfer_limit(std::uint32_t kbps) {
  // Stored without taking the mutex. A limit of 8,000 kilobits becomes 1,000,000 bytes per second.
  board_->bandwidth_limit.store(bytes_per_second(kbps));
}

void PackageDownloads::set_completion_listener(core::CompletionListener listener) {
  std::lock_guard lock(board_->mutex);
  board_->on_completed = std::move(listener);
}

}  // namespace harventa::backend
