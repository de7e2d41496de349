/*
 * Runs tasks on three separate sets of threads: a fixed asio pool for spawn, and two on-demand
 * pools that differ in their thread limit. Tasks of all three go through run_guarded. An on-demand
 * pool keeps its queue and its counts of live and idle threads under one mutex; posting adds a
 * thread when the idle ones cannot cover the queue, and a thread left idle for long enough ends.
 * Destruction lets queued tasks run before it returns.
 */
#include "hooks/task_runtime.hpp"

#include <asio/post.hpp>
#include <asio/thread_pool.hpp>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>

namespace harventa::app {
namespace {

constexpr auto kIdleKeepAlive = std::chrono::seconds(10);

// A task that throws must not take its thread down with it.
void run_guarded(const std::function<void()>& task) {
  try {
    task();
  } catch (const std::exception& error) {
    std::cerr << ("[harventa] task failed: " + std::string(error.what()) + "\n");
  } catch (...) {
    std::cerr << "[harventa] task failed\n";
  }
}

}  // namespace

struct TaskRuntime::Workers {
  explicit Workers(std::size_t count) : pool(count), size(count) {}
  asio::thread_pool pool;
  std::size_t size;
};

class TaskRuntime::BlockingPool {
 public:
  explicit BlockingPool(std::size_t max_threads) : max_threads_(max_threads) {}
  ~BlockingPool() {
    std::unique_lock lock(mutex_);
    stopping_ = true;
    wake_.notify_all();
    // The threads are detached, so this count is what keeps the pool alive until the last has
    // left. The wait releases the mutex, which they need to empty the queue.
    all_done_.wait(lock, [&] { return threads_ == 0; });
  }

  void post(std::function<void()> task) {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(task));
    // A thread that was notified but has not woken yet still counts as idle, hence the comparison
    // with the whole queue, new task included. With one idle thread and one task already waiting
    // for it, 1 >= 2 fails and a second thread is made.
    if (idle_ >= queue_.size() || threads_ >= max_threads_) {
      wake_.notify_one();
      return;
    }
    ++threads_;
    try {
      std::thread([this] { work(); }).detach();
    } catch (...) {
      // No thread: the count goes back, and the task too when no thread
      // would ever take it.
      --threads_;
      // With another thread alive the task may stay, as a thread looks at the queue again before
      // it ends. The mutex has been held since the push, so pop_back takes off this very task.
      if (threads_ == 0) {
        queue_.pop_back();
        throw;
      }
    }
  }

 private:
  void work() {
    std::unique_lock lock(mutex_);
    while (true) {
      ++idle_;
      const bool woken =
          wake_.wait_for(lock, kIdleKeepAlive, [&] { return stopping_ || !queue_.empty(); });
      --idle_;
      // A thread leaves only with the queue empty, either on stopping or after the idle time, so
      // stopping drops no queued task.
      if (queue_.empty() && (stopping_ || !woken)) break;
      auto task = std::move(queue_.front());
      queue_.pop_front();
      // Run without the mutex, so that the task may itself post to this pool and the other threads
      // can go on taking work.
      lock.unlock();
      run_guarded(task);
      lock.lock();
    }
    // Notified with the mutex held, so the waiting destructor cannot go on before the notification
    // is done.
    if (--threads_ == 0) all_done_.notify_all();
  }

  const std::size_t max_threads_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable all_done_;
  std::deque<std::function<void()>> queue_;
  std::size_t threads_ = 0;
  std::size_t idle_ = 0;
  bool stopping_ = false;
};

std::size_t TaskRuntime::default_worker_count() {
  // hardware_concurrency may return 0 when the number is unknown; the minimum covers that too.
  return std::max<std::size_t>(kMinWorkers, std::thread::hardware_concurrency());
}

TaskRuntime::TaskRuntime(std::size_t workers)
    : workers_(std::make_unique<Workers>(std::max(workers, kMinWorkers))),
      blocking_(std::make_unique<BlockingPool>(kMaxBlockingThreads)),
      short_blocking_(std::make_unique<BlockingPool>(kMaxShortBlockingThreads)) {}

TaskRuntime::~TaskRuntime() {
  // The workers end first because a task of theirs can still post to the two pools below.
  workers_->pool.join();
  blocking_.reset();
  short_blocking_.reset();
}

void TaskRuntime::spawn(std::function<void()> task) {
  asio::post(workers_->pool, [task = std::move(task)] { run_guarded(task); });
}

void TaskRuntime::spawn_blocking(std::function<void()> task) { blocking_->post(std::move(task)); }

void TaskRuntime::spawn_short_blocking(std::function<void()> task) {
  short_blocking_->post(std::move(task));
}

std::size_t TaskRuntime::worker_count() const { return workers_->size; }

}  // namespace harventa::app
