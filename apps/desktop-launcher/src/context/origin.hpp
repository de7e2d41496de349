#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace harventa::app {

// The scheme, host and port of an address; the port is -1 when the address
// gives none. Addresses with user information have no origin here.
struct Origin {
  std::string scheme;
  std::string host;
  int port = -1;

  bool operator==(const Origin&) const = default;
};

std::optional<Origin> parse_origin(std::string_view uri);

// The origin of the embedded front-end, "harventa://localhost".
inline constexpr std::string_view kAppScheme = "harventa";
inline constexpr std::string_view kAppHost = "localhost";
Origin app_origin();
// The address of a path of the embedded front-end.
std::string app_url(std::string_view path);

}  // namespace harventa::app
