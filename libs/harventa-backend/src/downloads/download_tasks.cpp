/*
 * Turns the stored record of a download into the view a page shows, and sorts states into those
 * that occupy the engine and those a cancel may remove. task_view first makes size, progress and
 * speed consistent with each other, then derives the remaining time from them.
 */
#include "downloads/download_tasks.hpp"

#include <limits>

namespace harventa::backend {
namespace {

using core::DownloadState;

// Seconds left for `remaining` bytes at `speed` bytes per second, a started
// second counting whole and capped at the largest 32-bit count; none while
// nothing moves.
std::optional<std::uint32_t> eta_seconds(std::uint64_t remaining, std::uint64_t speed) {
  if (speed == 0) return std::nullopt;
  // 1,001 bytes at 500 a second give 2 whole seconds and a remainder, so 3. Adding speed - 1
  // before dividing could overflow for very large sizes; this form cannot.
  const std::uint64_t seconds = remaining / speed + (remaining % speed != 0 ? 1 : 0);
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint32_t>::max();
  // The cap comes before the cast, which would otherwise wrap a large count to a small one.
  return static_cast<std::uint32_t>(seconds < kMax ? seconds : kMax);
}

}  // namespace

TaskRecord::TaskRecord(std::string id, const core::DownloadRequest& request)
    : task_id(std::move(id)),
      product_id(request.product_id),
      title(request.title),
      version(request.version),
      kind(request.kind),
      bytes_total(request.size) {}

core::DownloadTask task_view(const TaskRecord& task, std::uint64_t speed, bool simulated) {
  const std::uint64_t total = task.bytes_total == 0 ? 1 : task.bytes_total;
  // Keeps progress from exceeding the total, so the unsigned total - done below cannot wrap
  // around.
  const std::uint64_t done = std::min(task.bytes_done, total);
  // Outside downloading the speed is 0, which also leaves the remaining time empty.
  const std::uint64_t shown_speed = task.state == DownloadState::downloading ? speed : 0;
  return {.task_id = task.task_id,
          .product_id = task.product_id,
          .title = task.title,
          .version = core::format_semver(task.version),
          .kind = task.kind,
          .state = task.state,
          .bytes_done = done,
          .bytes_total = total,
          .speed_bytes_per_second = shown_speed,
          .eta_seconds = eta_seconds(total - done, shown_speed),
          .error = task.error,
          .simulated = simulated};
}

bool is_active(DownloadState state) {
  return state == DownloadState::downloading || state == DownloadState::verifying ||
         state == DownloadState::installing;
}

// Verifying and installing are left out, so a task in either state is not removed by a cancel.
bool is_cancellable(DownloadState state) {
  return state == DownloadState::queued || state == DownloadState::downloading ||
         state == DownloadState::paused || state == DownloadState::failed;
}

}  // namespace harventa::backend
