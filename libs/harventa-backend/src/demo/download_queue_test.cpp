/*
 * Drives the simulated queue with chosen clock readings and checks the state after each. The
 * fixture's queue starts at 5,000 ms and `tick_at` adds that offset, so the times in the tests
 * count from the queue's creation. Sizes are often multiples of the default rate, which makes a
 * transfer last whole seconds, while 1,000 bytes take 1 ms. Verifying then adds 1,200 ms and
 * installing 1,500 ms.
 */
#include "demo/download_queue.hpp"

#include <gtest/gtest.h>

namespace harventa::backend {
namespace {

using core::CompletedDownload;
using core::DownloadPhase;
using core::DownloadState;
using core::DownloadTaskError;

constexpr std::uint64_t kStart = 5'000;  // the clock reading when the queue is made

// The version has a pre-release part, so the tests also see that it survives into the task's view
// and the completion.
core::DownloadRequest request(std::string product_id, std::uint64_t size,
                              bool fail_download = false, bool fail_verification = false) {
  core::DownloadRequest r;
  r.product_id = product_id;
  r.title = "Title of " + product_id;
  r.version = core::parse_strict_semver("1.2.0-beta.1").value();
  r.size = size;
  r.fail_download = fail_download;
  r.fail_verification = fail_verification;
  return r;
}

// Each test gets a fresh queue, so its first task is task-1. `state_of` throws for an id that is
// not in the queue.
class DownloadQueueTest : public testing::Test {
 protected:
  DownloadState state_of(const std::string& id) const { return queue.view(id).value().state; }
  std::vector<CompletedDownload> tick_at(std::uint64_t ms, bool offline = false) {
    return queue.bring_up_to_date(kStart + ms, offline);
  }

  DownloadQueue queue{kStart};
};

// The boundaries are 1,000 for the transfer, 1,000 + 1,200 = 2,200 for verifying and 2,200 + 1,500
// = 3,700 for installing. A tick one millisecond earlier must not cross the last two.
TEST_F(DownloadQueueTest, ATaskRunsThroughItsTimeLine) {
  const auto created = queue.start(request("comp", DownloadQueue::kDefaultRate));
  EXPECT_EQ(created.task_id, "task-1");
  EXPECT_EQ(created.state, DownloadState::downloading);
  EXPECT_EQ(created.version, "1.2.0-beta.1");
  EXPECT_EQ(created.title, "Title of comp");
  EXPECT_EQ(created.speed_bytes_per_second, DownloadQueue::kDefaultRate);
  EXPECT_EQ(created.eta_seconds, 1u);
  EXPECT_TRUE(created.simulated);

  tick_at(1'000);
  EXPECT_EQ(state_of("task-1"), DownloadState::verifying);
  EXPECT_EQ(queue.view("task-1")->speed_bytes_per_second, 0u);
  EXPECT_EQ(queue.view("task-1")->eta_seconds, std::nullopt);
  tick_at(2'199);
  EXPECT_EQ(state_of("task-1"), DownloadState::verifying);
  tick_at(2'200);
  EXPECT_EQ(state_of("task-1"), DownloadState::installing);
  EXPECT_TRUE(tick_at(3'699).empty());
  const auto done = tick_at(3'700);
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].product_id, "comp");
  EXPECT_EQ(core::format_semver(done[0].version), "1.2.0-beta.1");
  EXPECT_EQ(state_of("task-1"), DownloadState::completed);
  EXPECT_TRUE(tick_at(9'000).empty());  // reported once
}

TEST_F(DownloadQueueTest, OneLateTickRunsQueuedTasksBackToBack) {
  queue.start(request("a", DownloadQueue::kDefaultRate));
  queue.start(request("b", DownloadQueue::kDefaultRate * 2));
  EXPECT_EQ(state_of("task-2"), DownloadState::queued);

  // a completes at 3,700; b then needs 2,000 + 1,200 + 1,500 ms.
  const auto first = tick_at(3'700);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(state_of("task-2"), DownloadState::downloading);
  // b is promoted at 3,700, the very end of this tick, so it has had no time to move a byte.
  EXPECT_EQ(queue.view("task-2")->bytes_done, 0u);
  const auto both = tick_at(8'400);
  ASSERT_EQ(both.size(), 1u);
  EXPECT_EQ(both[0].product_id, "b");

  // The same two tasks in a queue that starts at 0 and sees a single tick must complete in the
  // same order.
  DownloadQueue late(0);
  late.start(request("a", DownloadQueue::kDefaultRate));
  late.start(request("b", DownloadQueue::kDefaultRate * 2));
  const auto at_once = late.bring_up_to_date(8'400, false);
  ASSERT_EQ(at_once.size(), 2u);
  EXPECT_EQ(at_once[0].product_id, "a");
  EXPECT_EQ(at_once[1].product_id, "b");
}

TEST_F(DownloadQueueTest, TimeNeverRunsBackwards) {
  queue.start(request("comp", 1'000'000'000));
  tick_at(1'000);
  const auto done = queue.view("task-1")->bytes_done;
  // Had this reading been taken over, the next tick would count 4,500 ms instead of 500, and more
  // than half a second's bytes would be added.
  queue.bring_up_to_date(kStart - 3'000, false);
  EXPECT_EQ(queue.view("task-1")->bytes_done, done);
  tick_at(1'500);
  EXPECT_EQ(queue.view("task-1")->bytes_done, done + DownloadQueue::kDefaultRate / 2);
}

TEST_F(DownloadQueueTest, AFailPointStopsTheTransferOnceAndResumeFinishesIt) {
  queue.start(request("comp", 1'000'000, /*fail_download=*/true));
  // 400,000 bytes take 10 ms. The rest of the tick is not used, because a failed task is no longer
  // active.
  tick_at(10'000);
  auto failed = queue.view("task-1").value();
  EXPECT_EQ(failed.state, DownloadState::failed);
  EXPECT_EQ(failed.error, DownloadTaskError::network);
  EXPECT_EQ(failed.bytes_done, 400'000u);
  EXPECT_EQ(queue.phase_of("comp"), DownloadPhase::failed);

  const auto resumed = queue.resume("task-1").value();
  EXPECT_EQ(resumed.state, DownloadState::downloading);
  EXPECT_EQ(resumed.error, std::nullopt);
  // The 600,000 bytes left start at 10,000, the last tick, and need 15 ms before verifying and
  // installing.
  EXPECT_EQ(tick_at(20'000).size(), 1u);
  EXPECT_EQ(state_of("task-1"), DownloadState::completed);
}

TEST_F(DownloadQueueTest, AnEmptyArtifactShowsOneByteAndAFailPointAtZero) {
  const auto created = queue.start(request("empty", 0, /*fail_download=*/true));
  EXPECT_EQ(created.bytes_total, 1u);
  // No time has to pass: the fail point is 0, so nothing is needed to reach it, and it lies below
  // the total of 1.
  tick_at(0);
  EXPECT_EQ(state_of("task-1"), DownloadState::failed);
  EXPECT_EQ(queue.view("task-1")->error, DownloadTaskError::network);
}

TEST_F(DownloadQueueTest, AFailedVerificationIsTakenBackForARetry) {
  queue.start(request("comp", 1'000, false, /*fail_verification=*/true));
  // Verifying ends, and fails, at 1 + 1,200 = 1,201 ms.
  tick_at(5'000);
  EXPECT_EQ(queue.view("task-1")->error, DownloadTaskError::verification_failed);
  EXPECT_EQ(queue.resume("task-1")->state, DownloadState::failed);  // not resumable
  EXPECT_EQ(queue.take_failed_for_retry("task-1"), "comp");
  EXPECT_FALSE(queue.view("task-1"));
  EXPECT_EQ(queue.take_failed_for_retry("task-1"), std::nullopt);
  EXPECT_EQ(queue.start(request("comp", 1'000)).task_id, "task-2");  // ids are never reused
}

TEST_F(DownloadQueueTest, GoingOfflineFailsOnlyWaitingAndRunningTransfers) {
  queue.start(request("verifying", 1'000));
  // The first task is past its transfer by now but still holds the slot, so the next two stay
  // queued and the pause acts on a queued task.
  tick_at(100);
  queue.start(request("paused", 1'000));
  queue.pause("task-2");
  queue.start(request("queued", 1'000));
  EXPECT_EQ(state_of("task-1"), DownloadState::verifying);

  tick_at(200, /*offline=*/true);
  EXPECT_EQ(state_of("task-1"), DownloadState::verifying);
  EXPECT_EQ(state_of("task-2"), DownloadState::paused);
  EXPECT_EQ(state_of("task-3"), DownloadState::failed);
  EXPECT_EQ(queue.view("task-3")->error, DownloadTaskError::network);
  // Being offline does not hold it up: it finishes at 2,701 ms.
  EXPECT_EQ(tick_at(10'000, true).size(), 1u);  // the verifying task still completes
}

TEST_F(DownloadQueueTest, PauseResumeAndCancelActOnlyOnTheirStates) {
  queue.start(request("a", 100'000'000));
  queue.start(request("b", 1'000));
  // One second moves 41,943,040 of the 100,000,000 bytes, so the first task is still downloading.
  tick_at(1'000);
  const auto paused = queue.pause("task-1").value();
  EXPECT_EQ(paused.state, DownloadState::paused);
  EXPECT_EQ(paused.speed_bytes_per_second, 0u);
  EXPECT_EQ(state_of("task-2"), DownloadState::queued);  // promoted only by the next tick
  // The same reading again: no time passes, but the tick fills the free slot.
  tick_at(1'000);
  EXPECT_EQ(state_of("task-2"), DownloadState::downloading);

  EXPECT_EQ(queue.resume("task-1")->state, DownloadState::queued);  // b is active
  // The bytes moved before the pause are kept.
  EXPECT_EQ(queue.view("task-1")->bytes_done, DownloadQueue::kDefaultRate);
  EXPECT_FALSE(queue.pause("nope"));
  EXPECT_FALSE(queue.resume("nope"));
  EXPECT_FALSE(queue.cancel("nope"));

  // b started at 1,000 and needed 1 ms, so it is verifying, a state that can be neither paused nor
  // cancelled.
  tick_at(1'100);
  EXPECT_EQ(state_of("task-2"), DownloadState::verifying);
  EXPECT_EQ(queue.pause("task-2")->state, DownloadState::verifying);
  EXPECT_FALSE(queue.cancel("task-2"));
  EXPECT_TRUE(queue.cancel("task-1"));
  EXPECT_FALSE(queue.view("task-1"));
  EXPECT_EQ(queue.phase_of("a"), DownloadPhase::none);
}

TEST_F(DownloadQueueTest, CancellingTheActiveTaskPromotesTheNextAtTheLastTick) {
  queue.start(request("a", 100'000'000));
  queue.start(request("b", DownloadQueue::kDefaultRate));
  tick_at(500);
  EXPECT_TRUE(queue.cancel("task-1"));
  EXPECT_EQ(state_of("task-2"), DownloadState::downloading);
  // b started at 500, when the first was cancelled, and its 1,000 ms end exactly here.
  tick_at(1'500);
  EXPECT_EQ(state_of("task-2"), DownloadState::verifying);
}

TEST_F(DownloadQueueTest, StopAllKeepsOnlyCompletedTasks) {
  queue.start(request("done", 1'000));
  tick_at(10'000);
  queue.start(request("verifying", 1'000));
  // The second task started at 10,000 and is verifying from 10,001, so the next two wait behind
  // it. That leaves one task in each of three unfinished states for the stop.
  tick_at(10'100);
  queue.start(request("paused", 1'000));
  queue.pause("task-3");
  queue.start(request("queued", 1'000));
  queue.stop_all();
  const auto left = queue.list();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].task_id, "task-1");
}

TEST_F(DownloadQueueTest, ThePhaseIsTheNewestUnfinishedTaskOfTheProduct) {
  EXPECT_EQ(queue.phase_of("comp"), DownloadPhase::none);
  queue.start(request("comp", 1'000));
  tick_at(10'000);
  EXPECT_EQ(queue.phase_of("comp"), DownloadPhase::none);  // completed
  // Takes the slot, so that the second comp task stays queued. The older, completed comp task must
  // not count.
  queue.start(request("other", 100'000'000));
  queue.start(request("comp", 1'000));
  EXPECT_EQ(queue.phase_of("comp"), DownloadPhase::queued);
  queue.pause("task-3");
  EXPECT_EQ(queue.phase_of("comp"), DownloadPhase::paused);
}

TEST_F(DownloadQueueTest, TheRateFollowsTheBandwidthLimit) {
  // 8 kilobits are 1,000 bytes per second. 10,500 bytes then need 10.5 seconds, shown as 11.
  queue.set_transfer_limit(8);
  const auto slow = queue.start(request("comp", 10'500));
  EXPECT_EQ(slow.speed_bytes_per_second, 1'000u);
  EXPECT_EQ(slow.eta_seconds, 11u);
  tick_at(2'000);
  EXPECT_EQ(queue.view("task-1")->bytes_done, 2'000u);
  // 0 lifts the limit, and the running task's view shows the default rate without a tick.
  queue.set_transfer_limit(0);
  EXPECT_EQ(queue.view("task-1")->speed_bytes_per_second, DownloadQueue::kDefaultRate);

  // The largest figures saturate instead of wrapping around.
  queue.set_transfer_limit(0xFFFF'FFFF);
  queue.start(request("huge", 0xFFFF'FFFF'FFFF'FFFF));
  tick_at(1'000'000'000);
  EXPECT_EQ(state_of("task-1"), DownloadState::completed);
  // Elapsed milliseconds times the rate stops at the largest 64-bit value, which is then divided
  // by 1000; that is all one tick can move.
  EXPECT_EQ(queue.view("task-2")->bytes_done, 0xFFFF'FFFF'FFFF'FFFF / 1000);
  EXPECT_EQ(state_of("task-2"), DownloadState::downloading);
}

TEST_F(DownloadQueueTest, OnlyTheTenNewestCompletedTasksStay) {
  for (int i = 1; i <= 11; ++i) queue.start(request("p" + std::to_string(i), 1'000));
  queue.start(request("paused", 1'000));
  queue.pause("task-12");
  // Each task takes 1 + 1,200 + 1,500 = 2,701 ms, so eleven end at 29,711. All eleven are
  // reported, although the oldest is dropped in the same tick.
  EXPECT_EQ(tick_at(100'000).size(), 11u);
  const auto left = queue.list();
  // Ten completed tasks and the paused one, which does not count towards the ten.
  ASSERT_EQ(left.size(), 11u);
  EXPECT_EQ(left.front().task_id, "task-2");
  EXPECT_EQ(left.back().task_id, "task-12");
}

}  // namespace
}  // namespace harventa::backend
