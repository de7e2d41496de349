#include "hooks/task_runtime.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>

namespace harventa::app {
namespace {

// Tasks wait here until `expected` of them have arrived at once (or time out).
class Rendezvous {
 public:
  explicit Rendezvous(int expected) : expected_(expected) {}
  void arrive() {
    std::unique_lock lock(mutex_);
    if (++arrived_ == expected_) all_.notify_all();
    if (!all_.wait_for(lock, std::chrono::seconds(10), [&] { return arrived_ >= expected_; })) {
      ++timed_out_;
    }
    ++finished_;
    done_.notify_all();
  }
  bool all_met() {
    std::unique_lock lock(mutex_);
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
  for (int i = 0; i < 48; ++i) runtime.spawn_blocking([&] { rendezvous.arrive(); });
  EXPECT_TRUE(rendezvous.all_met());
}

TEST(TaskRuntime, ATaskThatThrowsLeavesItsThreadWorking) {
  TaskRuntime runtime(4);
  for (int i = 0; i < 8; ++i) {
    runtime.spawn([] { throw std::runtime_error("boom"); });
    runtime.spawn_blocking([] { throw std::runtime_error("boom"); });
  }
  Rendezvous rendezvous(8);
  for (int i = 0; i < 4; ++i) runtime.spawn([&] { rendezvous.arrive(); });
  for (int i = 0; i < 4; ++i) runtime.spawn_blocking([&] { rendezvous.arrive(); });
  EXPECT_TRUE(rendezvous.all_met());
}

}  // namespace
}  // namespace harventa::app
