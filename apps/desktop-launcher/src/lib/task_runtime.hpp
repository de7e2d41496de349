#pragma once

#include <cstddef>
#include <functional>
#include <memory>

namespace harventa::app {

// Worker threads for command tasks, and a blocking pool that grows with
// demand for work that waits (sleeps, browser sign-in, opening links).
class TaskRuntime {
 public:
  static constexpr std::size_t kMinWorkers = 4;
  static constexpr std::size_t kMaxBlockingThreads = 512;

  // At least kMinWorkers, else one per hardware thread.
  static std::size_t default_worker_count();

  explicit TaskRuntime(std::size_t workers = default_worker_count());
  // Waits for the tasks already started.
  ~TaskRuntime();
  TaskRuntime(const TaskRuntime&) = delete;
  TaskRuntime& operator=(const TaskRuntime&) = delete;

  void spawn(std::function<void()> task);
  void spawn_blocking(std::function<void()> task);

  std::size_t worker_count() const;

 private:
  struct Workers;
  class BlockingPool;
  std::unique_ptr<Workers> workers_;
  std::unique_ptr<BlockingPool> blocking_;
};

}  // namespace harventa::app
