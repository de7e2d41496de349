#pragma once

#include <chrono>
#include <cstdint>

namespace harventa::backend {

// Keeps the bytes a transfer receives to a bandwidth limit, counted from a
// starting point. The count starts afresh from the bytes let through so far
// whenever the limit changes, so a new limit holds at once in either
// direction and the rest of a piece still held goes at the new limit, never
// at once; and from the bytes received while no byte has come since it
// started (the wait for an answer's head or its first body byte, or a body
// that starts over from an earlier offset), so bytes already on disk and time
// spent waiting earn no burst.
class TransferPace {
 public:
  using Clock = std::chrono::steady_clock;

  // How long the `bytes` received by `now` are to be held to keep to `limit`
  // (bytes per second, 0 for none); zero when the transfer may go on.
  std::chrono::microseconds hold(std::uint64_t bytes, std::uint64_t limit, Clock::time_point now);
  // Of the `bytes` received, those the limit has let through by `now`: a
  // piece taken in at once and then held counts as the limit pays for it.
  std::uint64_t let_through(std::uint64_t bytes, Clock::time_point now) const;

 private:
  std::uint64_t limit_ = 0;
  std::uint64_t count_ = 0;
  Clock::time_point start_;
};

}  // namespace harventa::backend
