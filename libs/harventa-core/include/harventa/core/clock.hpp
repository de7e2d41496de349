#pragma once

#include <chrono>
#include <cstdint>

namespace harventa::core {

// A monotonic millisecond count for durations; never a calendar time.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::uint64_t now_ms() const = 0;
};

// Milliseconds since the clock was made, rounded down.
class MonotonicClock final : public Clock {
 public:
  MonotonicClock() : start_(std::chrono::steady_clock::now()) {}
  std::uint64_t now_ms() const override;

 private:
  std::chrono::steady_clock::time_point start_;
};

}  // namespace harventa::core
