/*
 * Turns Win32 error codes and numbers into text.
 */
#include "platform/windows/windows_text.hpp"

#include <string_view>
#include <system_error>

namespace harventa::core {

std::string windows_error_text(DWORD error) {
  return std::system_category().message(static_cast<int>(error));
}

std::string hex_upper(std::uint32_t value, std::size_t digits) {
  constexpr std::string_view kDigits = "0123456789ABCDEF";
  std::string text(digits, '0');
  // Fills from the right, so 0x1F in four digits gives "001F"; higher digits that do not fit are
  // dropped.
  for (std::size_t i = digits; i > 0 && value != 0; --i, value >>= 4) {
    text[i - 1] = kDigits[value & 0xF];
  }
  return text;
}

}  // namespace harventa::core
