#pragma once

#include <cstddef>
#include <functional>
#include <memory>

namespace harventa::app {

// Worker threads for command tasks, a blocking pool that grows with demand
// for work that waits (sleeps, browser sign-in), and a small blocking pool of
// its own for short waits that must not queue behind those (opening links).
class TaskRuntime {
 public:
  static constexpr std::size_t kMinWorkers = 4;
  static constexpr std::size_t kMaxBlockingThreads = 512;
  static constexpr std::size_t kMaxShortBlockingThreads = 8;

  // At least kMinWorkers, else one per hardware thread.
  static std::size_t default_worker_count();

  explicit TaskRuntime(std::size_t workers = default_worker_count());
  // Waits for the tasks already started.
  ~TaskRuntime();
  TaskRuntime(const TaskRuntime&) = delete;
  TaskRuntime& operator=(const TaskRuntime&) = delete;

  void spawn(std::function<void()> task);
  // Both pools make a thread for a task that finds none idle, up to their
  // limit; when none can be made and the pool has no thread that would take
  // the task later, they throw the thread's std::system_error.
  void spawn_blocking(std::function<void()> task);
  void spawn_short_blocking(std::function<void()> task);

  std::size_t worker_count() const;

 private:
  struct Workers;
  class BlockingPool;
  std::unique_ptr<Workers> workers_;
  std::unique_ptr<BlockingPool> blocking_;
  std::unique_ptr<BlockingPool> short_blocking_;
};

}  // namespace harventa::app
