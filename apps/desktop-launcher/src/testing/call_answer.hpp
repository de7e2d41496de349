#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "hooks/invoke.hpp"
#include "hooks/uri_scheme.hpp"

namespace harventa::app {

// Collects the one answer given through `sink`, whichever thread gives it,
// with when and on which thread it came.
template <class Value>
class OneAnswer {
 public:
  std::function<void(Value)> sink() {
    return [this](Value value) {
      std::lock_guard lock(mutex_);
      value_ = std::move(value);
      at_ = std::chrono::steady_clock::now();
      thread_ = std::this_thread::get_id();
      arrived_.notify_all();
    };
  }
  bool answered() {
    std::lock_guard lock(mutex_);
    return value_.has_value();
  }
  // Whether the answer comes within 10 s.
  bool arrives() {
    std::unique_lock lock(mutex_);
    return arrived_.wait_for(lock, std::chrono::seconds(10), [&] { return value_.has_value(); });
  }
  // The answer; fails the test's expectations when none came within 10 s.
  Value wait() {
    std::unique_lock lock(mutex_);
    arrived_.wait_for(lock, std::chrono::seconds(10), [&] { return value_.has_value(); });
    return value_.value();
  }
  std::chrono::steady_clock::time_point answered_at() {
    wait();
    std::lock_guard lock(mutex_);
    return at_;
  }
  std::thread::id thread() {
    wait();
    std::lock_guard lock(mutex_);
    return thread_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::optional<Value> value_;
  std::chrono::steady_clock::time_point at_;
  std::thread::id thread_;
};

// The answer of one command call.
class CallAnswer : public OneAnswer<InvokeAnswer> {
 public:
  InvokeResolver resolver() { return InvokeResolver(sink()); }
};

// The answer of one scheme request.
class SchemeAnswer : public OneAnswer<UriSchemeResponse> {
 public:
  UriSchemeResponder responder() { return UriSchemeResponder(sink()); }
};

}  // namespace harventa::app
