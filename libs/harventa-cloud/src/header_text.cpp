/*
 * Builds the bearer header and supplies the case-blind comparison and blank trimming used when
 * reading header lines.
 */
#include "harventa/cloud/header_text.hpp"

#include <algorithm>
#include <cctype>

namespace harventa::cloud {

std::pair<std::string, std::string> bearer_header(std::string_view access_token) {
  return {std::string(kAuthorizationHeader), "Bearer " + std::string(access_token)};
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  // The casts matter because std::tolower is undefined for negative char values.
  return std::ranges::equal(a, b, [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

// The result views the caller's text, so it must not outlive it.
std::string_view trim_header_space(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

}  // namespace harventa::cloud
