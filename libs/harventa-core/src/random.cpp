#include "harventa/core/random.hpp"

#include <sys/random.h>

#include <array>
#include <cerrno>

#include "harventa/core/hex.hpp"
#include "harventa/core/platform/system_error.hpp"

namespace harventa::core {

std::expected<void, std::string> fill_random(std::span<std::uint8_t> out) {
  std::size_t filled = 0;
  while (filled < out.size()) {
    const ssize_t got = getrandom(out.data() + filled, out.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::unexpected("getrandom: " + errno_text(errno));
    }
    filled += static_cast<std::size_t>(got);
  }
  return {};
}

std::expected<std::string, std::string> random_id_16() {
  std::array<std::uint8_t, 16> bytes{};
  if (auto filled = fill_random(bytes); !filled) return std::unexpected(filled.error());
  return hex_lower(bytes);
}

}  // namespace harventa::core
