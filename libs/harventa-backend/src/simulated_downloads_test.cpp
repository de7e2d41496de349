/*
 * Drives simulated downloads through the backend's public calls, against a clock that the tests
 * set by hand. Each test builds its own QueueBackend, signed in and owning one product of known
 * size, so the moment of each phase change can be computed. Time moves only when a test sets the
 * clock, and the queue catches up at the next backend call.
 */
#include <gtest/gtest.h>

#include "testing/backend_fixture.hpp"

// The simulated queue as the backend drives it: 40 MiB/s, then 1,200 ms of
// verification and 1,500 ms of installation.
namespace harventa::backend {
namespace {

using core::DownloadState;
using core::IpcErrorCode;
using test_support::refusal;
using test_support::refused;

// 40 x 1,048,576 bytes. A download started at 0 therefore ends its transfer at 1,000 ms, its
// verification at 2,200 and its installation at 3,700.
constexpr std::uint64_t kSize = 41'943'040;  // one second at the default rate

struct QueueBackend {
  test_support::TestBackend backend;

  QueueBackend() {
    auto product = test_support::product("sized");
    product.access = core::ProductAccess::free;
    auto release = test_support::release("sized", "1.0.0");
    release.artifacts[0].size_bytes = kSize;
    backend = test_support::simulated_backend(
        {.catalog = test_support::live_catalog({product}, {release})});
    // EXPECT, because the ASSERT macros return from the enclosing function and do not compile in a
    // constructor.
    EXPECT_TRUE(backend->sign_in());
    EXPECT_TRUE(backend->claim_free_product("sized"));
  }

  // The newest task as the queue shows it at `now_ms`.
  core::DownloadTask at(std::uint64_t now_ms) {
    // The time is absolute, not a step forward. The queue must hold a task, since back() on an
    // empty list is undefined.
    backend.clock->now = now_ms;
    return backend->list_downloads().back();
  }

  std::optional<std::string> installed() {
    return backend->get_product_actions("sized")->installed_version;
  }
};

TEST(SimulatedDownloads, RunThroughDownloadVerificationAndInstallation) {
  QueueBackend queue;
  auto task = queue.backend->start_download("sized");
  ASSERT_TRUE(task);
  EXPECT_EQ(task->task_id, "task-1");
  EXPECT_EQ(task->state, DownloadState::downloading);
  EXPECT_TRUE(task->simulated);

  EXPECT_EQ(queue.at(500).state, DownloadState::downloading);
  // The exact end of a phase already belongs to the next one, here and at 2,200 and 3,700.
  EXPECT_EQ(queue.at(1'000).state, DownloadState::verifying);
  EXPECT_EQ(queue.at(2'200).state, DownloadState::installing);
  EXPECT_EQ(queue.installed(), std::nullopt);
  EXPECT_EQ(queue.at(3'700).state, DownloadState::completed);
  EXPECT_EQ(queue.installed(), "1.0.0");
  EXPECT_EQ(refusal(queue.backend->cancel_download("task-1")), refused(IpcErrorCode::not_found));
}

TEST(SimulatedDownloads, PauseHoldsTheBytesAndResumeGoesOn) {
  QueueBackend queue;
  ASSERT_TRUE(queue.backend->start_download("sized"));
  // Set directly, so that pause_download itself has to count the progress: 500 ms at 40 MiB/s is
  // 20 MiB, half the file.
  queue.backend.clock->now = 500;
  auto paused = queue.backend->pause_download("task-1");
  EXPECT_EQ(paused->state, DownloadState::paused);
  EXPECT_EQ(paused->bytes_done, kSize / 2);
  EXPECT_EQ(queue.at(10'000).bytes_done, kSize / 2);

  EXPECT_EQ(queue.backend->resume_download("task-1")->state, DownloadState::downloading);
  // Resumed at 10,000 with 20 MiB left, the transfer ends 500 ms later; 1,200 and 1,500 ms more
  // give 13,200.
  EXPECT_EQ(queue.at(10'500).state, DownloadState::verifying);
  EXPECT_EQ(queue.at(13'200).state, DownloadState::completed);
}

TEST(SimulatedDownloads, FailedTransferResumesAndFailedVerificationStartsOver) {
  QueueBackend queue;
  queue.backend->update_dev_state({.fail_next_download = true});
  ASSERT_TRUE(queue.backend->start_download("sized"));
  core::DownloadTask failed = queue.at(1'000);
  EXPECT_EQ(failed.state, DownloadState::failed);
  EXPECT_EQ(failed.error, core::DownloadTaskError::network);
  // The transfer breaks off at two fifths, 16 MiB, although the clock has reached the time for all
  // 40.
  EXPECT_EQ(failed.bytes_done, 2 * kSize / 5);
  // A failed transfer goes on under its old id. Even the full 3,700 ms counted from 1,000 would
  // end at 4,700, before the next check.
  EXPECT_EQ(queue.backend->retry_download("task-1")->task_id, "task-1");
  EXPECT_EQ(queue.at(5'000).state, DownloadState::completed);
  // An installed newest version would make the next start a conflict.
  EXPECT_TRUE(queue.backend->uninstall_product("sized"));

  queue.backend->update_dev_state({.fail_next_verification = true});
  ASSERT_TRUE(queue.backend->start_download("sized"));
  // Started at 5,000, the transfer ends at 6,000 and verification at 7,200, which is where the
  // failure shows.
  EXPECT_EQ(queue.at(7'200).error, core::DownloadTaskError::verification_failed);
  EXPECT_EQ(refusal(queue.backend->uninstall_product("sized")), refused(IpcErrorCode::not_found));
  auto retried = queue.backend->retry_download("task-2");
  ASSERT_TRUE(retried);
  // Unlike a failed transfer, a failed verification is retried as a new task, and task-2 leaves
  // the list.
  EXPECT_EQ(retried->task_id, "task-3");
  std::vector<std::string> ids;
  for (const auto& task : queue.backend->list_downloads()) ids.push_back(task.task_id);
  EXPECT_EQ(ids, (std::vector<std::string>{"task-1", "task-3"}));
}

TEST(SimulatedDownloads, CancelOfflineAndSignOutEndUnfinishedTasks) {
  QueueBackend queue;
  ASSERT_TRUE(queue.backend->start_download("sized"));
  EXPECT_TRUE(queue.backend->cancel_download("task-1"));
  EXPECT_TRUE(queue.backend->list_downloads().empty());

  // The cancelled task's id is not reused: this one is task-2.
  ASSERT_TRUE(queue.backend->start_download("sized"));
  queue.backend.clock->now = 100;
  queue.backend->update_dev_state({.offline = true});
  // Going offline in mid-transfer fails the task instead of pausing it; it can be resumed once the
  // connection is back.
  EXPECT_EQ(queue.at(200).error, core::DownloadTaskError::network);
  EXPECT_EQ(refusal(queue.backend->resume_download("task-2")), refused(IpcErrorCode::offline));
  queue.backend->update_dev_state({.offline = false});
  ASSERT_TRUE(queue.backend->resume_download("task-2"));
  EXPECT_EQ(queue.at(10'000).state, DownloadState::completed);

  EXPECT_EQ(refusal(queue.backend->start_download("sized")), refused(IpcErrorCode::conflict))
      << "already installed at its newest version";
  ASSERT_TRUE(queue.backend->uninstall_product("sized"));
  ASSERT_TRUE(queue.backend->start_download("sized"));
  ASSERT_TRUE(queue.backend->sign_out());
  auto left = queue.backend->list_downloads();
  // Sign-out removed the download just started, while the completed task-2 stays listed.
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].state, DownloadState::completed);
}

}  // namespace
}  // namespace harventa::backend
