/*
 * Serves a JSON text character by character, tracking strings so that digits inside them are left
 * alone. At the first character of a number it measures the whole token and decides once whether
 * to replace it; the token's later characters follow that decision. This state moves forward with
 * each call, so characters must be asked for in order, once each.
 */
#include "dropped_number_feed.hpp"

#include <nlohmann/json.hpp>

#include "ascii.hpp"
#include "harventa/core/json.hpp"

namespace harventa::core {
namespace {

// Whether `token` is one JSON number: -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
bool is_number(std::string_view token) {
  std::size_t at = 0;
  const auto take = [&](std::string_view any_of) {
    const bool taken = at < token.size() && any_of.find(token[at]) != std::string_view::npos;
    if (taken) ++at;
    return taken;
  };
  const auto take_digits = [&] {
    const std::size_t start = at;
    while (at < token.size() && ascii::is_digit(token[at])) ++at;
    return at > start;
  };
  take("-");
  // A leading zero ends the integer part, so "01" stops at index 1 and fails the length check at
  // the end.
  if (!take("0") && !take_digits()) return false;
  if (take(".") && !take_digits()) return false;
  if (take("eE")) {
    take("+-");
    if (!take_digits()) return false;
  }
  return at == token.size();
}

// Whether `token` is a JSON number that a double cannot hold, which the
// parser refuses.
bool overflows(std::string_view token) {
  // The grammar check comes first, so a failed parse here means the value is out of range, not
  // malformed.
  return is_number(token) && Json::parse(token, nullptr, false).is_discarded();
}

// Zero, written in as many characters as `token`: "1e400" reads as "0e000".
std::string zero_as_long_as(std::string_view token) {
  // The resize can only lengthen: an overflowing token has at least five characters, as in
  // "2e308". "-1e400" becomes "-0e000".
  std::string zero = token.starts_with('-') ? "-0e" : "0e";
  zero.resize(token.size(), '0');
  return zero;
}

}  // namespace

char DroppedNumberFeed::at(std::size_t index) {
  const char c = text_[index];
  if (index < number_end_) return zero_.empty() ? c : zero_[index - number_start_];
  if (in_string_) {
    // An escaped quote does not close the string, and the second of two backslashes escapes
    // nothing.
    if (escaped_) {
      escaped_ = false;
    } else if (c == '\\') {
      escaped_ = true;
    } else if (c == '"') {
      in_string_ = false;
    }
    return c;
  }
  if (c == '"') {
    in_string_ = true;
    return c;
  }
  if (c != '-' && !ascii::is_digit(c)) return c;
  // When the number runs to the end of the text, the search gives npos and substr cuts the
  // oversized count to what is left.
  const std::string_view token =
      text_.substr(index, text_.find_first_not_of("0123456789+-.eE", index) - index);
  number_start_ = index;
  number_end_ = index + token.size();
  zero_ = dropping_() && overflows(token) ? zero_as_long_as(token) : std::string();
  return zero_.empty() ? c : zero_.front();
}

}  // namespace harventa::core
