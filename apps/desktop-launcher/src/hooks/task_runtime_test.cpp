/*
 * Checks how many tasks the runtime holds at once, that a throwing task costs no thread, and what
 * happens when no thread can be made. Rendezvous shows concurrency, since its tasks pass only when
 * all have arrived while the others wait. The last two tests refuse new threads for a scope, then
 * use ends to turn a destructor that never returns into a failure instead of a hang.
 */
#include "hooks/task_runtime.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "testing/no_new_threads.hpp"

namespace harventa::app {
namespace {

// Tasks wait here until `expected` of them have arrived at once (or time out).
class Rendezvous {
 public:
  explicit Rendezvous(int expected) : expected_(expected) {}
  void arrive() {
    std::unique_lock lock(mutex_);
    if (++arrived_ == expected_) all_.notify_all();
    // The time limit turns a lack of threads into a counted failure. With four tasks on three
    // threads, at least one of the first three times out before the fourth can arrive, and all_met
    // returns false.
    if (!all_.wait_for(lock, std::chrono::seconds(10), [&] { return arrived_ >= expected_; })) {
      ++timed_out_;
    }
    ++finished_;
    done_.notify_all();
  }
  bool all_met() {
    std::unique_lock lock(mutex_);
    // Longer than the ten seconds a task may be held, so time-outs are counted by then. Waiting
    // for the tasks to finish also keeps the test's local rendezvous alive while they use it.
    done_.wait_for(lock, std::chrono::seconds(20), [&] { return finished_ == expected_; });
    return finished_ == expected_ && timed_out_ == 0;
  }

 private:
  std::mutex mutex_;
  std::condition_variable all_;
  std::condition_variable done_;
  int expected_;
  int arrived_ = 0;
  int finished_ = 0;
  int timed_out_ = 0;
};

TEST(TaskRuntime, RunsAtLeastFourWorkersEvenWhenAskedForFewer) {
  // The constructor raises the 2 to the minimum of 4, and the rendezvous below then needs all four
  // workers at once.
  TaskRuntime runtime(2);
  EXPECT_EQ(runtime.worker_count(), 4u);
  EXPECT_GE(TaskRuntime::default_worker_count(), 4u);
  Rendezvous rendezvous(4);
  for (int i = 0; i < 4; ++i) runtime.spawn([&] { rendezvous.arrive(); });
  EXPECT_TRUE(rendezvous.all_met());
}

TEST(TaskRuntime, BlockingPoolGrowsForTasksThatWaitTogether) {
  TaskRuntime runtime;
  Rendezvous rendezvous(48);
  // No task can pass before the last arrives, so the pool has to hold 48 threads together, well
  // within its limit of 512.
  for (int i = 0; i < 48; ++i) runtime.spawn_blocking([&] { rendezvous.arrive(); });
  EXPECT_TRUE(rendezvous.all_met());
}

TEST(TaskRuntime, ATaskThatThrowsLeavesItsThreadWorking) {
  TaskRuntime runtime(4);
  // Twice as many throwing tasks as workers, so workers lost to them would be missed at the
  // rendezvous.
  for (int i = 0; i < 8; ++i) {
    runtime.spawn([] { throw std::runtime_error("boom"); });
    runtime.spawn_blocking([] { throw std::runtime_error("boom"); });
  }
  Rendezvous rendezvous(8);
  for (int i = 0; i < 4; ++i) runtime.spawn([&] { rendezvous.arrive(); });
  for (int i = 0; i < 4; ++i) runtime.spawn_blocking([&] { rendezvous.arrive(); });
  EXPECT_TRUE(rendezvous.all_met());
}

// Whether the runtime's end, waiting for its threads, comes (within a time
// far beyond what it takes).
bool ends(std::unique_ptr<TaskRuntime> runtime) {
  std::promise<void> ended;
  auto done = ended.get_future();
  // The detached thread owns both the runtime and the promise, so this function can give up after
  // its time limit without waiting for the destructor.
  std::thread([runtime = std::move(runtime), ended = std::move(ended)]() mutable {
    runtime.reset();
    ended.set_value();
  }).detach();
  return done.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
}

TEST(TaskRuntime, ATaskNoThreadCanTakeIsRefusedAndThePoolsStillWorkAndEnd) {
  auto runtime = std::make_unique<TaskRuntime>(4);
  std::atomic<int> refused_ran = 0;
  {
    NoNewThreads none;
    // Neither pool has a thread yet, so nothing could take the task later and the post has to
    // throw.
    EXPECT_THROW(runtime->spawn_blocking([&] { ++refused_ran; }), std::system_error);
    EXPECT_THROW(runtime->spawn_short_blocking([&] { ++refused_ran; }), std::system_error);
  }
  Rendezvous rendezvous(2);
  runtime->spawn_blocking([&] { rendezvous.arrive(); });
  runtime->spawn_short_blocking([&] { rendezvous.arrive(); });
  EXPECT_TRUE(rendezvous.all_met());
  EXPECT_TRUE(ends(std::move(runtime))) << "the pools wait for threads that were never made";
  // Read once the runtime has ended: a refused task left in a queue would have been run by the
  // threads made since.
  EXPECT_EQ(refused_ran, 0);
}

TEST(TaskRuntime, ATaskNoNewThreadCanTakeWaitsForABusyOne) {
  auto runtime = std::make_unique<TaskRuntime>(4);
  std::promise<void> gate;
  const std::shared_future<void> open = gate.get_future().share();
  std::promise<void> busy;
  runtime->spawn_blocking([&busy, open] {
    busy.set_value();
    open.wait();
  });
  // The pool's one thread must be inside its task by now. Were it still idle, the next post would
  // just wake it and not try to make a thread.
  busy.get_future().wait();
  std::promise<void> ran;
  {
    NoNewThreads none;
    // Making a thread fails here, but the busy one is alive, so the task stays queued and the post
    // does not throw. Once the gate opens, that thread finds it.
    EXPECT_NO_THROW(runtime->spawn_blocking([&ran] { ran.set_value(); }));
  }
  gate.set_value();
  EXPECT_EQ(ran.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_TRUE(ends(std::move(runtime)));
}

}  // namespace
}  // namespace harventa::app
