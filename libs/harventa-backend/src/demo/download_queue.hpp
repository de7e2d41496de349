#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "downloads/download_tasks.hpp"
#include "harventa/core/download_engine.hpp"

namespace harventa::backend {

// The download engine of a backend without package downloads: tasks move
// through the real states on a simulated time line that the backend's clock
// drives through `bring_up_to_date`. No threads; used under the backend mutex.
class DownloadQueue final : public core::DownloadEngine {
 public:
  static constexpr std::uint64_t kDefaultRate = 41'943'040;  // 40 MiB per second
  static constexpr std::uint64_t kVerifyingMs = 1'200;
  static constexpr std::uint64_t kInstallingMs = 1'500;

  // `now_ms`: the clock reading at construction, the first last tick.
  explicit DownloadQueue(std::uint64_t now_ms) : last_tick_(now_ms) {}

  core::DownloadTask start(const core::DownloadRequest& request) override;
  // Advances the time line to `now_ms`; while offline, waiting and running
  // transfers fail with `network`.
  std::vector<core::CompletedDownload> bring_up_to_date(std::uint64_t now_ms,
                                                        bool offline) override;
  std::optional<core::DownloadTask> pause(std::string_view task_id) override;
  std::optional<core::DownloadTask> resume(std::string_view task_id) override;
  bool cancel(std::string_view task_id) override;
  std::optional<std::string> take_failed_for_retry(std::string_view task_id) override;
  // Removes every task that has not completed, whatever its state.
  void stop_all() override;
  std::vector<core::DownloadTask> list() const override;
  std::optional<core::DownloadTask> view(std::string_view task_id) const override;
  core::DownloadPhase phase_of(std::string_view product_id) const override;
  void set_transfer_limit(std::uint32_t kbps) override;
  // Never called: downloads complete inside bring_up_to_date, which reports them.
  void set_completion_listener(core::CompletionListener) override {}

 private:
  struct Task : TaskRecord {
    using TaskRecord::TaskRecord;
    std::optional<std::uint64_t> fail_point;  // bytes at which the transfer fails once
    std::uint64_t entered_at = 0;             // when the current timed state began
    bool fail_verification = false;
  };

  Task* active();
  void promote(std::uint64_t at);
  // Moves the first active task forward from `cursor` towards `now`; false
  // when it cannot go further in this tick.
  bool advance(std::uint64_t& cursor, std::uint64_t now,
               std::vector<core::CompletedDownload>& completed);
  core::DownloadTask view_of(const Task& task) const;

  std::vector<Task> tasks_;
  std::uint64_t last_tick_;
  std::uint64_t rate_ = kDefaultRate;  // bytes per second, never 0
  std::uint32_t next_number_ = 1;
};

}  // namespace harventa::backend
