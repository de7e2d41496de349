#pragma once

// Byte tests on ASCII text, independent of the locale.
namespace harventa::core::ascii {

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
constexpr bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
constexpr bool is_letter(char c) { return is_lower(c) || is_upper(c); }
constexpr bool is_alnum(char c) { return is_letter(c) || is_digit(c); }
constexpr bool is_lower_alnum(char c) { return is_lower(c) || is_digit(c); }

// Printable and not a space: 0x21 to 0x7E.
constexpr bool is_graphic(char c) { return c > ' ' && c < '\x7F'; }

}  // namespace harventa::core::ascii
