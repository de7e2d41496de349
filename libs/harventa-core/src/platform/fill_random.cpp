/*
 * Fills a buffer with random bytes from the kernel, looping because getrandom() may return fewer
 * than asked or be interrupted by a signal; an empty buffer succeeds at once.
 */
#include <sys/random.h>

#include <cerrno>

#include "harventa/core/platform/system_error.hpp"
#include "harventa/core/random.hpp"

namespace harventa::core {

std::expected<void, RandomError> fill_random(std::span<std::uint8_t> out) {
  std::size_t filled = 0;
  while (filled < out.size()) {
    const ssize_t got = getrandom(out.data() + filled, out.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(RandomError{"getrandom", errno_text(errno)});
    }
    filled += static_cast<std::size_t>(got);
  }
  return {};
}

}  // namespace harventa::core
