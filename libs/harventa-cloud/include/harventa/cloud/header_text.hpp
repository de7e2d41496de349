#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace harventa::cloud {

// Header names and values, in the order they are sent or were received.
using HeaderList = std::vector<std::pair<std::string, std::string>>;

// The names of the request headers this client sends, spelt one way.
inline constexpr std::string_view kAcceptHeader = "accept";
inline constexpr std::string_view kAuthorizationHeader = "authorization";
inline constexpr std::string_view kContentTypeHeader = "content-type";
inline constexpr std::string_view kIfNoneMatchHeader = "if-none-match";
inline constexpr std::string_view kRangeHeader = "range";
inline constexpr std::string_view kIfRangeHeader = "if-range";

inline constexpr std::string_view kJsonType = "application/json";
inline constexpr std::string_view kFormType = "application/x-www-form-urlencoded";

// The authorization header carrying an access token.
std::pair<std::string, std::string> bearer_header(std::string_view access_token);

// Header names compare without regard to ASCII case.
bool equals_ignoring_case(std::string_view a, std::string_view b);

// A header value without the spaces and tabs around it.
std::string_view trim_header_space(std::string_view text);

}  // namespace harventa::cloud
