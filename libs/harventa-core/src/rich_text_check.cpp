/*
 * Validates a markup text before use and reports the first problem as a code with a message.
 * check_rich_text checks length, characters, HTML and blankness in that order; check_link runs it
 * first in its multi-line form and then examines the link addresses. Nothing is parsed into spans
 * here.
 */
#include <cstdio>

#include "ascii.hpp"
#include "harventa/core/link_rules.hpp"
#include "harventa/core/rich_text.hpp"
#include "unicode_text.hpp"

namespace harventa::core {
namespace {

// A tab is refused even in multi-line text. Beyond control characters, this refuses the Unicode
// line and paragraph separators and the marks that change text direction, which can make a text
// display in another order than it is stored.
bool is_forbidden_character(char32_t c, bool multi_line) {
  if (c == U'\n') return !multi_line;
  return c <= 0x1F || c == 0x7F || c == 0x061C || c == 0x200E || c == 0x200F || c == 0x2028 ||
         c == 0x2029 || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

bool looks_like_html(std::string_view text) {
  // Writing the bound as i + 1 keeps an empty text from wrapping around. A "<" before a space or
  // at the very end is accepted.
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '<') continue;
    char next = text[i + 1];
    if (ascii::is_letter(next) || next == '/' || next == '!' || next == '?') return true;
  }
  return false;
}

bool is_blank(std::string_view text) {
  return text.find_first_not_of(" \n") == std::string_view::npos;
}

std::string forbidden_character_message(char32_t c) {
  // At least four digits are written, so a tab reads U+0009; the longest code point, 10FFFF, needs
  // six.
  char code[16];
  std::snprintf(code, sizeof code, "%04X", static_cast<unsigned>(c));
  return std::string("character U+") + code + " is not allowed";
}

}  // namespace

std::optional<TextIssue> check_rich_text(std::string_view text, std::size_t max_chars,
                                         bool multi_line) {
  std::size_t length = 0;
  std::optional<char32_t> forbidden;
  // next_code_point moves i on, so length counts code points, not bytes. The loop continues after
  // a forbidden character because excess length is reported first.
  for (std::size_t i = 0; i < text.size(); ++length) {
    char32_t c = next_code_point(text, i);
    if (!forbidden && is_forbidden_character(c, multi_line)) forbidden = c;
  }
  if (length > max_chars) {
    return TextIssue{TextIssueCode::invalid_value,
                     "text is longer than " + std::to_string(max_chars) + " characters"};
  }
  if (forbidden) {
    return TextIssue{TextIssueCode::invalid_value, forbidden_character_message(*forbidden)};
  }
  if (looks_like_html(text)) {
    return TextIssue{TextIssueCode::unsafe_markup,
                     "HTML is not allowed: '<' cannot be followed by a letter, '/', '!' or '?'"};
  }
  if (is_blank(text)) return TextIssue{TextIssueCode::invalid_value, "text must not be blank"};
  return std::nullopt;
}

std::optional<TextIssue> check_link(std::string_view text, std::size_t max_chars) {
  if (auto issue = check_rich_text(text, max_chars, true)) return issue;
  std::size_t from = 0;
  // Every "](" is checked, even one with no "[" before it or with a backslash in front.
  while ((from = text.find("](", from)) != std::string_view::npos) {
    std::string_view target = text.substr(from + 2);
    auto end = is_allowlisted_host(target);
    if (!end || *end >= target.size() || target[*end] != ')') {
      return TextIssue{TextIssueCode::disallowed_link,
                       "links must point to https URLs on an allowlisted host"};
    }
    // Resumes after the ")": with "](" at 2 and an address of 20 bytes, the search goes on at 25.
    from += 2 + *end + 1;
  }
  return std::nullopt;
}

}  // namespace harventa::core
