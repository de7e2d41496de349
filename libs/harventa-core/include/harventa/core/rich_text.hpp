#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "harventa/core/rich_text_records.hpp"

namespace harventa::core {

enum class TextIssueCode { unsafe_markup, disallowed_link, invalid_value };

struct TextIssue {
  TextIssueCode code;
  std::string message;
  bool operator==(const TextIssue&) const = default;
};

// Length in characters, forbidden control and direction characters, HTML-like
// markup, blankness; the first failure only. A line feed is allowed only in
// multi-line text.
std::optional<TextIssue> check_rich_text(std::string_view text, std::size_t max_chars,
                                         bool multi_line);

// check_rich_text for multi-line markup, then every "](" must be followed by an
// allowlisted https address and ")".
std::optional<TextIssue> check_link(std::string_view text, std::size_t max_chars);

// Paragraphs, lists, strong and emphasis spans and allowlisted links. Whatever
// is not markup stays literal text; it never fails.
RichText parse_rich_text(std::string_view text);

}  // namespace harventa::core
