/*
 * Works out how long received bytes must wait by comparing the time their count needs at the limit
 * with the time spent since a shared starting point, which hold moves and let_through only reads.
 */
#include "downloads/transfer_pace.hpp"

#include <algorithm>

#include "downloads/saturating.hpp"

namespace harventa::backend {
namespace {

std::uint64_t micros_between(TransferPace::Clock::time_point from,
                             TransferPace::Clock::time_point to) {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::microseconds>(to - from).count());
}

}  // namespace

std::chrono::microseconds TransferPace::hold(std::uint64_t bytes, std::uint64_t limit,
                                             Clock::time_point now) {
  if (bytes <= count_) {
    count_ = bytes;
    start_ = now;
  }
  if (limit != limit_) {
    // Runs before start_ and limit_ change, because let_through still has to count at the old
    // limit.
    count_ = let_through(bytes, now);
    start_ = now;
    limit_ = limit;
  }
  if (limit == 0) return {};
  // 262,144 bytes at 2,000,000 a second are due after 131,072 µs; with 10,000 spent, 121,072
  // remain.
  const std::uint64_t due_us = saturating_mul(bytes - count_, 1'000'000) / limit;
  const std::uint64_t spent_us = micros_between(start_, now);
  if (spent_us >= due_us) return {};
  // A saturated due time would not fit the signed count of microseconds.
  constexpr std::uint64_t kLongest = std::chrono::microseconds::max().count();
  return std::chrono::microseconds(std::min(due_us - spent_us, kLongest));
}

std::uint64_t TransferPace::let_through(std::uint64_t bytes, Clock::time_point now) const {
  if (limit_ == 0 || bytes <= count_) return bytes;
  return std::min(bytes, count_ + saturating_mul(micros_between(start_, now), limit_) / 1'000'000);
}

}  // namespace harventa::backend
