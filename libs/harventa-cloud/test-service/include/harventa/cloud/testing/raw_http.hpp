#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace harventa::cloud::test_support {

// A TCP connection to 127.0.0.1:port, or -1; the caller closes it.
int connect_loopback(std::uint16_t port);

// Sends `request` as it is to 127.0.0.1:port and returns everything the
// server answers until it closes; empty when the connection fails.
std::string raw_http_exchange(std::uint16_t port, std::string_view request);

// A GET of `target` ("/callback?..."), answered bytes returned.
std::string raw_http_get(std::uint16_t port, std::string_view target);

}  // namespace harventa::cloud::test_support
