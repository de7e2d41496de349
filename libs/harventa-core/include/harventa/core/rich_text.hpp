#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace harventa::core {

// One inline node of formatted text.
struct RichInline {
  struct Text {
    std::string text;
    bool operator==(const Text&) const = default;
  };
  struct Strong {
    std::vector<RichInline> content;
    bool operator==(const Strong&) const;
  };
  struct Emphasis {
    std::vector<RichInline> content;
    bool operator==(const Emphasis&) const;
  };
  struct Link {
    std::string href;                 // always passes is_allowlisted_link
    std::vector<RichInline> content;  // never holds a Link
    bool operator==(const Link&) const;
  };
  struct LineBreak {
    bool operator==(const LineBreak&) const = default;
  };

  std::variant<Text, Strong, Emphasis, Link, LineBreak> node;
  bool operator==(const RichInline&) const = default;
};

using RichInlines = std::vector<RichInline>;

struct RichParagraph {
  RichInlines content;  // never empty
  bool operator==(const RichParagraph&) const = default;
};

struct RichList {
  bool ordered = false;
  std::vector<RichInlines> items;  // never empty; an item may be empty
  bool operator==(const RichList&) const = default;
};

using RichBlock = std::variant<RichParagraph, RichList>;

struct RichText {
  std::vector<RichBlock> blocks;
  bool operator==(const RichText&) const = default;
};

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
