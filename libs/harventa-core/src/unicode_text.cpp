/*
 * Decodes and encodes UTF-8 with ICU and tests code points by Unicode property. Bad input is
 * replaced, not reported: reading gives U+FFFD for an ill-formed sequence, and writing gives it
 * for a value that UTF-8 can't hold. Decoding and encoding again can therefore change ill-formed
 * text.
 */
#include "unicode_text.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>

namespace harventa::core {
namespace {

template <typename Visit>
void for_each_code_point(std::string_view text, Visit visit) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int64_t>(text.size());
  int64_t i = 0;
  while (i < length) {
    UChar32 c;
    // Moves i past at least one byte, so the loop ends, and sets c negative for an ill-formed
    // sequence.
    U8_NEXT(bytes, i, length, c);
    visit(c < 0 ? char32_t{0xFFFD} : static_cast<char32_t>(c));
  }
}

}  // namespace

char32_t next_code_point(std::string_view text, std::size_t& index) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int64_t>(text.size());
  auto i = static_cast<int64_t>(index);
  UChar32 c;
  // index must be below text.size(): U8_NEXT reads the first byte without checking the length.
  U8_NEXT(bytes, i, length, c);
  index = static_cast<std::size_t>(i);
  return c < 0 ? char32_t{0xFFFD} : static_cast<char32_t>(c);
}

std::size_t count_scalar_values(std::string_view text) {
  std::size_t count = 0;
  for_each_code_point(text, [&](char32_t) { ++count; });
  return count;
}

std::u32string decode_utf8(std::string_view text) {
  std::u32string out;
  // A code point takes at least one byte, so this is always enough.
  out.reserve(text.size());
  for_each_code_point(text, [&](char32_t c) { out.push_back(c); });
  return out;
}

void append_utf8(std::string& out, char32_t code_point) {
  char buffer[U8_MAX_LENGTH];
  int32_t length = 0;
  UBool error = false;
  // Sets error for surrogates and for values above U+10FFFF.
  U8_APPEND(reinterpret_cast<uint8_t*>(buffer), length, U8_MAX_LENGTH,
            static_cast<UChar32>(code_point), error);
  if (error) {
    // U+FFFD in UTF-8.
    out += "\xEF\xBF\xBD";
    return;
  }
  out.append(buffer, static_cast<std::size_t>(length));
}

std::string encode_utf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) append_utf8(out, c);
  return out;
}

bool is_white_space(char32_t code_point) {
  return u_hasBinaryProperty(static_cast<UChar32>(code_point), UCHAR_WHITE_SPACE);
}

bool is_alphanumeric(char32_t code_point) {
  auto c = static_cast<UChar32>(code_point);
  if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC)) return true;
  auto type = u_charType(c);
  // Numbers without the Alphabetic property count too, such as U+00BD, one half.
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

}  // namespace harventa::core
