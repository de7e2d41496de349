#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

namespace harventa::core {

// Hosts that links in texts and opened addresses may point to, in match order.
std::span<const std::string_view> link_host_allowlist();

// Host of the demonstration site used by demo and generated product pages.
std::string_view demo_site_host();

// Accepts text that starts with "https://" and an allowlisted host; the result
// is the byte index where the accepted prefix (host plus any following path,
// query or fragment characters) ends.
std::optional<std::size_t> is_allowlisted_host(std::string_view text);

// The whole text is an https URL on an allowlisted host, at most 2048 characters.
bool is_allowlisted_link(std::string_view text);

// Printable ASCII of 8 to 4096 bytes that is an https URL, or an http URL on
// 127.0.0.1 with an optional port and nothing else before the path.
bool is_https_or_loopback_url(std::string_view text);

}  // namespace harventa::core
