#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

#include "lib/invoke.hpp"

namespace harventa::app {

// Collects the answer of one command call, whichever thread gives it, and
// when it came.
class CallAnswer {
 public:
  InvokeResolver resolver() {
    return InvokeResolver([this](InvokeAnswer answer) {
      std::lock_guard lock(mutex_);
      value_ = std::move(answer);
      at_ = std::chrono::steady_clock::now();
      arrived_.notify_all();
    });
  }
  bool answered() {
    std::lock_guard lock(mutex_);
    return value_.has_value();
  }
  // The answer; fails the test's expectations when none came within 10 s.
  InvokeAnswer wait() {
    std::unique_lock lock(mutex_);
    arrived_.wait_for(lock, std::chrono::seconds(10), [&] { return value_.has_value(); });
    return value_.value();
  }
  std::chrono::steady_clock::time_point answered_at() {
    wait();
    std::lock_guard lock(mutex_);
    return at_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::optional<InvokeAnswer> value_;
  std::chrono::steady_clock::time_point at_;
};

}  // namespace harventa::app
