/*
 * Judges link text by two separate rules. The strict one takes https with a host from a fixed list
 * and returns the offset where the accepted part ends, so a caller must compare that offset with
 * the length to learn whether the whole text was taken. The looser one takes any https host, or
 * the IPv4 loopback address followed by a colon.
 */
#include "harventa/core/link_rules.hpp"

#include <algorithm>
#include <array>
#include <cctype>

#include "ascii.hpp"

namespace harventa::core {
namespace {

// The order matters: demo_site_host returns the entry at index 2.
constexpr std::array<std::string_view, 4> kLinkHosts = {
    "www.harventa.example",
    "harventa.example",
    "www.harventa-demo.example",
    "harventa-demo.example",
};

constexpr std::string_view kHttps = "https://";
constexpr std::string_view kLoopback = "http://127.0.0.1:";
constexpr std::size_t kMinUrlBytes = 8;
constexpr std::size_t kMaxUrlBytes = 4096;

bool is_link_path_byte(char c) {
  return ascii::is_alnum(c) ||
         std::string_view("!#$%&'*+,-./:;=?@_~").find(c) != std::string_view::npos;
}

// Only the text is folded, so the prefix has to be in lower case already.
bool starts_with_ascii_folded(std::string_view text, std::string_view lower_prefix) {
  if (text.size() < lower_prefix.size()) return false;
  for (std::size_t i = 0; i < lower_prefix.size(); ++i) {
    auto folded = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
    if (folded != lower_prefix[i]) return false;
  }
  return true;
}

}  // namespace

std::span<const std::string_view> link_host_allowlist() { return kLinkHosts; }

std::string_view demo_site_host() { return kLinkHosts[2]; }

std::optional<std::size_t> is_allowlisted_host(std::string_view text) {
  if (!text.starts_with(kHttps)) return std::nullopt;
  std::string_view rest = text.substr(kHttps.size());
  for (std::string_view host : kLinkHosts) {
    if (!rest.starts_with(host)) continue;
    std::size_t end = kHttps.size() + host.size();
    if (end == text.size()) return end;
    char next = text[end];
    if (next != '/' && next != '?' && next != '#') return end;
    ++end;
    while (end < text.size() && is_link_path_byte(text[end])) ++end;
    return end;
  }
  return std::nullopt;
}

bool is_https_or_loopback_url(std::string_view text) {
  if (!std::ranges::all_of(text, ascii::is_graphic)) return false;
  if (text.size() < kMinUrlBytes || text.size() > kMaxUrlBytes) return false;
  if (starts_with_ascii_folded(text, kHttps)) return true;
  if (!starts_with_ascii_folded(text, kLoopback)) return false;
  // Only a port may follow the colon, so "127.0.0.1:@host" cannot smuggle in
  // another host as user information.
  std::size_t i = kLoopback.size();
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
  return i == text.size() || text[i] == '/' || text[i] == '?' || text[i] == '#';
}

}  // namespace harventa::core
