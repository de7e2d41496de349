#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace harventa::core {

// An RFC 3339 UTC instant that keeps the exact text it was read from.
// Timestamps compare by their instant; the text plays no part.
struct UtcTimestamp {
  std::string text;
  std::int64_t unix_seconds = 0;
  std::uint32_t nanos = 0;

  friend bool operator==(const UtcTimestamp& a, const UtcTimestamp& b) {
    return a.unix_seconds == b.unix_seconds && a.nanos == b.nanos;
  }
  friend std::strong_ordering operator<=>(const UtcTimestamp& a, const UtcTimestamp& b) {
    if (auto order = a.unix_seconds <=> b.unix_seconds; order != 0) return order;
    return a.nanos <=> b.nanos;
  }
};

// YYYY-MM-DDTHH:MM:SS[.f{1,9}]Z with a real calendar date and time of day.
bool is_rfc3339_utc_text(std::string_view text);
std::optional<UtcTimestamp> parse_rfc3339_utc(std::string_view text);
// Whole seconds, no fraction; years before 1000 are zero-filled to 4 digits.
UtcTimestamp format_rfc3339_utc(std::int64_t unix_seconds);
// Seconds of the system clock since 1970, or 0 before 1970.
std::uint64_t now_unix_seconds();

}  // namespace harventa::core
