#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "harventa/core/download_engine.hpp"

// What both download engines keep of a task, and the bookkeeping they share:
// the task as the page sees it, finding it, taking a failed one back for a
// retry, trimming the completed ones and the rate of a bandwidth limit.
namespace harventa::backend {

struct TaskRecord {
  // Queued, nothing done yet.
  TaskRecord(std::string id, const core::DownloadRequest& request);

  std::string task_id;
  std::string product_id;
  std::string title;
  core::SemanticVersion version;
  core::DownloadKind kind = core::DownloadKind::install;
  core::DownloadState state = core::DownloadState::queued;
  std::optional<core::DownloadTaskError> error;
  std::uint64_t bytes_done = 0;
  std::uint64_t bytes_total = 0;
};

// The task moving at `speed` bytes a second while it downloads. A task of 0
// bytes shows 1 byte, so that its progress has a scale.
core::DownloadTask task_view(const TaskRecord& task, std::uint64_t speed, bool simulated);

// Downloading, verifying or installing: one at a time.
bool is_active(core::DownloadState state);
// Queued, downloading, paused or failed: what a cancel removes.
bool is_cancellable(core::DownloadState state);

// A bandwidth limit in kilobits per second as bytes per second.
constexpr std::uint64_t bytes_per_second(std::uint32_t kbps) { return std::uint64_t{kbps} * 125; }

template <class Task>
Task* find_task(std::vector<Task>& tasks, std::string_view task_id) {
  const auto found = std::ranges::find(tasks, task_id, &Task::task_id);
  return found == tasks.end() ? nullptr : &*found;
}

template <class Task>
const Task* find_task(const std::vector<Task>& tasks, std::string_view task_id) {
  const auto found = std::ranges::find(tasks, task_id, &Task::task_id);
  return found == tasks.end() ? nullptr : &*found;
}

// The phase of the product's newest task that is neither completed nor
// cancelled; `none` without one.
template <class Task>
core::DownloadPhase newest_unfinished_phase(const std::vector<Task>& tasks,
                                            std::string_view product_id) {
  for (auto task = tasks.rbegin(); task != tasks.rend(); ++task) {
    if (task->product_id != product_id) continue;
    const core::DownloadPhase phase = core::download_phase_of_state(task->state);
    if (phase != core::DownloadPhase::none) return phase;
  }
  return core::DownloadPhase::none;
}

// Removes the task when it failed with one of the `restartable` errors, which
// a retry does not resume but starts over, and answers its product id.
template <class Task>
std::optional<std::string> take_failed_for_retry(
    std::vector<Task>& tasks, std::string_view task_id,
    std::initializer_list<core::DownloadTaskError> restartable) {
  const auto found = std::ranges::find(tasks, task_id, &Task::task_id);
  if (found == tasks.end() || found->state != core::DownloadState::failed || !found->error ||
      std::ranges::find(restartable, *found->error) == restartable.end()) {
    return std::nullopt;
  }
  std::string product_id = std::move(found->product_id);
  tasks.erase(found);
  return product_id;
}

// Removes the oldest completed tasks beyond core::kMaxCompletedTasks, telling
// `removed` of each.
template <class Task, class Removed>
void trim_completed(std::vector<Task>& tasks, Removed removed) {
  auto completed = std::ranges::count(tasks, core::DownloadState::completed, &Task::state);
  std::erase_if(tasks, [&](const Task& task) {
    if (completed <= static_cast<std::ptrdiff_t>(core::kMaxCompletedTasks) ||
        task.state != core::DownloadState::completed) {
      return false;
    }
    --completed;
    removed(task);
    return true;
  });
}

}  // namespace harventa::backend
