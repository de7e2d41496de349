#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace harventa::backend {

// The speed shown of a transfer: the bytes let through over a window of at
// least half a second, which then starts again. A new bandwidth limit starts
// the window afresh, so no speed shown mixes two limits.
class SpeedWindow {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr auto kLength = std::chrono::milliseconds(500);

  // Starts the window at `count` bytes let through at `now` under `limit`
  // (bytes per second, 0 for none).
  void restart(std::uint64_t count, std::uint64_t limit, Clock::time_point now);
  // The bytes per second let through since the window started, once it is
  // half a second long; the window then starts again. Under a `limit` other
  // than the window's, the window starts afresh and there is none.
  std::optional<std::uint64_t> sample(std::uint64_t count, std::uint64_t limit,
                                      Clock::time_point now);

 private:
  Clock::time_point start_;
  std::uint64_t count_ = 0;
  std::uint64_t limit_ = 0;
};

}  // namespace harventa::backend
