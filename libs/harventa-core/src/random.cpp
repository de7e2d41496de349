#include "harventa/core/random.hpp"

#include <array>

#include "harventa/core/hex.hpp"

namespace harventa::core {

std::expected<std::string, std::string> random_id_16() {
  std::array<std::uint8_t, 16> bytes{};
  if (auto filled = fill_random(bytes); !filled) return std::unexpected(filled.error());
  return hex_lower(bytes);
}

}  // namespace harventa::core
