/*
 * Simulates downloads by arithmetic on a millisecond clock, one active task at a time. A tick
 * repeats two steps, `promote` to fill the free slot and `advance` to make one state change, while
 * a cursor walks from the last tick to the new one. Calls between ticks do not move time: what
 * they start is dated at `last_tick_`, and the next tick accounts for the time since. The vector's
 * order is the order of starting and also decides who is promoted next.
 */
#include "demo/download_queue.hpp"

#include <algorithm>

#include "downloads/saturating.hpp"

namespace harventa::backend {
namespace {

using core::DownloadState;

// Milliseconds that `bytes` take at `rate` bytes per second, a started
// millisecond counting whole.
std::uint64_t transfer_ms(std::uint64_t bytes, std::uint64_t rate) {
  // Splitting off whole seconds avoids multiplying all the bytes by 1000. At 1,000 bytes per
  // second, 10,500 bytes give 10,000 + 500 ms; a single byte at the default rate still counts as 1
  // ms. `rate` must not be 0.
  const std::uint64_t whole = saturating_mul(bytes / rate, 1000);
  const std::uint64_t rest = (bytes % rate) * 1000;  // below 1000 × rate, which fits
  return saturating_add(whole, rest / rate + (rest % rate != 0 ? 1 : 0));
}

}  // namespace

core::DownloadTask DownloadQueue::start(const core::DownloadRequest& request) {
  Task task("task-" + std::to_string(next_number_++), request);
  // A task of 0 bytes moves 1, so that it runs through the time line.
  if (task.bytes_total == 0) task.bytes_total = 1;
  // Two fifths of the requested size: 1,000,000 bytes fail at 400,000. A size of 0 gives a fail
  // point of 0, which the next tick reaches without any time passing.
  if (request.fail_download) task.fail_point = request.size * 2 / 5;
  task.entered_at = last_tick_;
  task.fail_verification = request.fail_verification;
  tasks_.push_back(std::move(task));
  promote(last_tick_);
  // Read from the vector, because `task` has been moved from and `promote` may have changed the
  // stored state.
  return view_of(tasks_.back());
}

std::vector<core::CompletedDownload> DownloadQueue::bring_up_to_date(std::uint64_t now_ms,
                                                                     bool offline) {
  // A clock reading from before the last tick counts as no time passed, which keeps `now - cursor`
  // from wrapping around.
  const std::uint64_t now = std::max(now_ms, last_tick_);
  // Done before time advances, so a running transfer gets no bytes for the span that ended
  // offline. Verifying and installing go on.
  if (offline) {
    for (Task& task : tasks_) {
      if (task.state == DownloadState::queued || task.state == DownloadState::downloading) {
        task.state = DownloadState::failed;
        task.error = core::DownloadTaskError::network;
      }
    }
  }
  std::vector<core::CompletedDownload> completed;
  std::uint64_t cursor = last_tick_;
  do {
    // The cursor stands where the previous task ended, so the next one starts at that instant and
    // not at `now`. One late tick therefore gives the same result as many small ones.
    promote(cursor);
  } while (advance(cursor, now, completed));
  last_tick_ = now;
  // Runs after the completions are collected, so a task trimmed here is still reported.
  trim_completed(tasks_, [](const Task&) {});
  return completed;
}

// True means that one state changed and the caller should try again from the moved cursor.
bool DownloadQueue::advance(std::uint64_t& cursor, std::uint64_t now,
                            std::vector<core::CompletedDownload>& completed) {
  Task* task = active();
  if (task == nullptr) return false;
  switch (task->state) {
    case DownloadState::downloading: {
      // The lower bound keeps the target from falling behind the bytes already moved, so the
      // subtraction for `needed` cannot wrap.
      const std::uint64_t target =
          task->fail_point ? std::clamp(*task->fail_point, task->bytes_done, task->bytes_total)
                           : task->bytes_total;
      const std::uint64_t possible = saturating_mul(now - cursor, rate_) / 1000;
      const std::uint64_t needed = target - task->bytes_done;
      if (possible < needed) {
        // The cursor can stay, since false ends the loop and the next tick starts counting from
        // `now`.
        task->bytes_done += possible;
        return false;
      }
      task->bytes_done = target;
      cursor = std::min(saturating_add(cursor, transfer_ms(needed, rate_)), now);
      if (target < task->bytes_total) {
        task->state = DownloadState::failed;
        task->error = core::DownloadTaskError::network;
        // Cleared so that a resumed transfer goes on from its bytes and runs to the end.
        task->fail_point.reset();
      } else {
        task->state = DownloadState::verifying;
        task->entered_at = cursor;
      }
      return true;
    }
    case DownloadState::verifying: {
      // Counted from the entry into the state, not from the last tick, so frequent ticks do not
      // prolong it: entered at 1,000, it ends at 2,200.
      const std::uint64_t done_at = saturating_add(task->entered_at, kVerifyingMs);
      if (done_at > now) return false;
      cursor = done_at;
      if (task->fail_verification) {
        task->state = DownloadState::failed;
        task->error = core::DownloadTaskError::verification_failed;
      } else {
        task->state = DownloadState::installing;
        task->entered_at = cursor;
      }
      return true;
    }
    case DownloadState::installing: {
      const std::uint64_t done_at = saturating_add(task->entered_at, kInstallingMs);
      if (done_at > now) return false;
      cursor = done_at;
      task->state = DownloadState::completed;
      completed.push_back({task->product_id, task->version});
      return true;
    }
    default:
      return false;
  }
}

std::optional<core::DownloadTask> DownloadQueue::pause(std::string_view task_id) {
  Task* task = find_task(tasks_, task_id);
  if (task == nullptr) return std::nullopt;
  if (task->state == DownloadState::queued || task->state == DownloadState::downloading) {
    // The freed slot is left empty until the next tick or another call that promotes.
    task->state = DownloadState::paused;
  }
  return view_of(*task);
}

std::optional<core::DownloadTask> DownloadQueue::resume(std::string_view task_id) {
  Task* task = find_task(tasks_, task_id);
  if (task == nullptr) return std::nullopt;
  if (task->state == DownloadState::paused ||
      (task->state == DownloadState::failed && task->error == core::DownloadTaskError::network)) {
    task->error.reset();
    // Goes through queued even when the slot is free; `promote` then starts it at once. It keeps
    // its bytes and its place ahead of tasks started later.
    task->state = DownloadState::queued;
    promote(last_tick_);
  }
  return view_of(*task);
}

bool DownloadQueue::cancel(std::string_view task_id) {
  const auto found = std::ranges::find(tasks_, task_id, &Task::task_id);
  if (found == tasks_.end() || !is_cancellable(found->state)) return false;
  tasks_.erase(found);
  promote(last_tick_);
  return true;
}

// A transfer that failed resumes; only a failed verification starts over.
std::optional<std::string> DownloadQueue::take_failed_for_retry(std::string_view task_id) {
  // The qualifier is needed because this member hides the free function of the same name.
  return backend::take_failed_for_retry(tasks_, task_id,
                                        {core::DownloadTaskError::verification_failed});
}

void DownloadQueue::stop_all() {
  std::erase_if(tasks_, [](const Task& task) { return task.state != DownloadState::completed; });
}

std::vector<core::DownloadTask> DownloadQueue::list() const {
  std::vector<core::DownloadTask> views;
  views.reserve(tasks_.size());
  for (const Task& task : tasks_) views.push_back(view_of(task));
  return views;
}

std::optional<core::DownloadTask> DownloadQueue::view(std::string_view task_id) const {
  const Task* task = find_task(tasks_, task_id);
  if (task == nullptr) return std::nullopt;
  return view_of(*task);
}

core::DownloadPhase DownloadQueue::phase_of(std::string_view product_id) const {
  return newest_unfinished_phase(tasks_, product_id);
}

void DownloadQueue::set_transfer_limit(std::uint32_t kbps) {
  // The next tick applies the new rate to the whole span since the last one.
  rate_ = kbps == 0 ? kDefaultRate : bytes_per_second(kbps);
}

// The pointer goes into the vector, so adding or erasing a task invalidates it.
DownloadQueue::Task* DownloadQueue::active() {
  const auto found =
      std::ranges::find_if(tasks_, [](const Task& task) { return is_active(task.state); });
  return found == tasks_.end() ? nullptr : &*found;
}

// Does nothing while a task is active, which keeps transfers, verifications and installations
// strictly one after another.
void DownloadQueue::promote(std::uint64_t at) {
  if (active() != nullptr) return;
  const auto queued = std::ranges::find(tasks_, DownloadState::queued, &Task::state);
  if (queued == tasks_.end()) return;
  queued->state = DownloadState::downloading;
  queued->entered_at = at;
}

core::DownloadTask DownloadQueue::view_of(const Task& task) const {
  return task_view(task, rate_, /*simulated=*/true);
}

}  // namespace harventa::backend
