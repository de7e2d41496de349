#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace harventa::core {

// Number of Unicode scalar values in UTF-8 text; each ill-formed sequence
// counts as one.
std::size_t count_scalar_values(std::string_view text);

// The code point starting at byte `index`, which moves past it; U+FFFD for an
// ill-formed sequence.
char32_t next_code_point(std::string_view text, std::size_t& index);

// Code points of UTF-8 text, with U+FFFD for each ill-formed sequence.
std::u32string decode_utf8(std::string_view text);

void append_utf8(std::string& out, char32_t code_point);
std::string encode_utf8(std::u32string_view text);

// Unicode White_Space property.
bool is_white_space(char32_t code_point);

// Unicode Alphabetic property or a numeric general category (Nd, Nl, No).
bool is_alphanumeric(char32_t code_point);

}  // namespace harventa::core
