/*
 * Draws 16 bytes through fill_random and spells them as 32 lower-case hex digits; a failure passes
 * to the caller unchanged, and describe_random_error makes it readable.
 */
#include "harventa/core/random.hpp"

#include <array>

#include "harventa/core/hex.hpp"

namespace harventa::core {

std::string describe_random_error(const RandomError& error) {
  if (error.detail.empty()) return error.source + " failed";
  return error.source + ": " + error.detail;
}

std::expected<std::string, RandomError> random_id_16() {
  std::array<std::uint8_t, 16> bytes{};
  if (auto filled = fill_random(bytes); !filled) return std::unexpected(filled.error());
  return hex_lower(bytes);
}

}  // namespace harventa::core
