/*
 * Converts bytes to lower-case hex and back. Single digits are read in either case, but whole
 * texts are accepted in lower case alone, so each byte sequence has exactly one text form.
 */
#include "harventa/core/hex.hpp"

namespace harventa::core {
namespace {

constexpr std::string_view kHexDigits = "0123456789abcdef";

}  // namespace

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string hex_lower(std::span<const std::uint8_t> bytes) {
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const std::uint8_t byte : bytes) {
    // The high half goes first: 167 is 10 and 7, written "a7".
    text += kHexDigits[byte >> 4];
    text += kHexDigits[byte & 0x0f];
  }
  return text;
}

bool parse_hex_lower(std::string_view text, std::span<std::uint8_t> out) {
  if (text.size() != out.size() * 2) return false;
  // hex_value would accept these letters, so they are refused beforehand.
  if (text.find_first_of("ABCDEF") != std::string_view::npos) return false;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const int high = hex_value(text[2 * i]);
    const int low = hex_value(text[2 * i + 1]);
    // Bytes before the bad pair are already written, so the output is meaningful only after true.
    if (high < 0 || low < 0) return false;
    out[i] = static_cast<std::uint8_t>(high << 4 | low);
  }
  return true;
}

}  // namespace harventa::core
