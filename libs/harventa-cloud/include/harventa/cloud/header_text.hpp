#pragma once

#include <string_view>

namespace harventa::cloud {

// Header names compare without regard to ASCII case.
bool equals_ignoring_case(std::string_view a, std::string_view b);

// A header value without the spaces and tabs around it.
std::string_view trim_header_space(std::string_view text);

}  // namespace harventa::cloud
