#pragma once

#include <string_view>

namespace harventa::core {

// 1 to 64 bytes of a-z, 0-9 and "-", starting and ending with a letter or digit.
bool is_valid_identifier(std::string_view text);

}  // namespace harventa::core
