#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace harventa::core {

// The value of one hexadecimal digit of either case, or -1 for any other character.
int hex_value(char c);

// Each byte as two lower-case hexadecimal digits, high digit first.
std::string hex_lower(std::span<const std::uint8_t> bytes);

// Fills `out` from exactly 2 * out.size() lower-case hexadecimal digits; false
// (with `out` unspecified) for any other text.
bool parse_hex_lower(std::string_view text, std::span<std::uint8_t> out);

}  // namespace harventa::core
