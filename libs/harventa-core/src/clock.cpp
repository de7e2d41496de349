#include "harventa/core/clock.hpp"

namespace harventa::core {

std::uint64_t MonotonicClock::now_ms() const {
  // A steady clock never goes back; its signed 64-bit nanoseconds stay far
  // below the largest unsigned 64-bit millisecond count.
  const auto elapsed = std::chrono::steady_clock::now() - start_;
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

}  // namespace harventa::core
