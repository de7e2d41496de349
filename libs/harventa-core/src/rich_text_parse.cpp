/*
 * Turns UTF-8 text into a RichText of paragraphs and lists. parse_rich_text decodes the text and
 * hands it line by line to BlockBuilder, which picks the block each line belongs to and has
 * parse_inlines read the line's content. parse_inlines asks InlineMarkup where links and spans end
 * and calls itself on labels and span contents. Markup that does not match stays in the result as
 * literal text, so parsing has no failure result.
 */
#include <optional>

#include "harventa/core/rich_text.hpp"
#include "rich_text_markup.hpp"
#include "unicode_text.hpp"

namespace harventa::core {

namespace {

using RichInlines = std::vector<RichInline>;

// A line is parsed at depth 0 and each span or label adds one, so content at depth 6 keeps its
// stars and underscores as text. This bounds the recursion, since a label cannot hold another
// link.
constexpr int kDeepestSpanDepth = 5;

// Only U+0020 is trimmed; tabs and other white space stay as content.
Chars trim_spaces(Chars s) {
  std::size_t begin = s.find_first_not_of(U' ');
  if (begin == Chars::npos) return {};
  std::size_t end = s.find_last_not_of(U' ');
  return s.substr(begin, end - begin + 1);
}

// Gathers literal characters into one text run until a node arrives. Adding a node flushes first,
// which keeps the order and avoids empty runs. finish() moves the nodes out, so a builder serves
// one run of characters.
class InlineBuilder {
 public:
  void add_char(char32_t c) { append_utf8(pending_, c); }

  void add_node(RichInline node) {
    flush();
    nodes_.push_back(std::move(node));
  }

  RichInlines finish() {
    flush();
    return std::move(nodes_);
  }

 private:
  void flush() {
    if (pending_.empty()) return;
    nodes_.push_back(RichTextRun{std::move(pending_)});
    // A moved-from string has an unspecified value, so it is cleared before reuse.
    pending_.clear();
  }

  RichInlines nodes_;
  std::string pending_;
};

RichInlines parse_inlines(Chars s, int depth, bool links) {
  InlineMarkup markup(s, links);
  InlineBuilder out;
  std::size_t i = 0;
  while (i < s.size()) {
    // Escapes are read first, so an escaped "[" or "*" never reaches the link and span checks.
    if (is_escape_at(s, i)) {
      out.add_char(s[i + 1]);
      i += 2;
      continue;
    }
    if (s[i] == U'[') {
      if (auto link = markup.link_at(i)) {
        Chars label = s.substr(i + 1, link->label_end - i - 1);
        std::size_t address = link->label_end + 2;
        std::string href = encode_utf8(s.substr(address, link->end - 1 - address));
        // Links are off inside a label, so links cannot nest.
        out.add_node(RichLink{std::move(href), parse_inlines(label, depth + 1, false)});
        i = link->end;
        continue;
      }
    }
    if (depth <= kDeepestSpanDepth && (s[i] == U'*' || s[i] == U'_')) {
      if (auto span = markup.span_at(i)) {
        Chars content = s.substr(span->content_begin, span->close - span->content_begin);
        RichInlines inner = parse_inlines(content, depth + 1, links);
        if (span->kind == SpanKind::strong) {
          out.add_node(RichStrong{std::move(inner)});
          i = span->close + 2;
        } else {
          out.add_node(RichEmphasis{std::move(inner)});
          i = span->close + 1;
        }
        continue;
      }
    }
    out.add_char(s[i]);
    ++i;
  }
  return out.finish();
}

// Length of a "- " / "* " or "1. " item marker at the start of the text, and
// whether the item is numbered.
std::optional<std::pair<std::size_t, bool>> item_marker(Chars rest) {
  if (rest.size() >= 2 && (rest[0] == U'-' || rest[0] == U'*') && rest[1] == U' ') {
    return std::pair{std::size_t{2}, false};
  }
  std::size_t digits = 0;
  while (digits < rest.size() && rest[digits] >= U'0' && rest[digits] <= U'9') ++digits;
  // For "12. x" digits is 2 and the marker length is 4. A tenth digit makes the line a paragraph.
  if (digits >= 1 && digits <= 9 && digits + 1 < rest.size() && rest[digits] == U'.' &&
      rest[digits + 1] == U' ') {
    return std::pair{digits + 2, true};
  }
  return std::nullopt;
}

// At most one of paragraph_ and list_ is open between lines: adding to one closes the other first.
// Blocks thus land in text_ in source order.
class BlockBuilder {
 public:
  void add_line(Chars line) {
    std::size_t indent = line.find_first_not_of(U' ');
    Chars rest = indent == Chars::npos ? Chars{} : line.substr(indent);
    if (rest.empty()) {
      close_paragraph();
      close_list();
    } else if (auto marker = item_marker(rest)) {
      // Trailing spaces are still present when the marker is matched, so "- " gives an item with
      // no content.
      add_item(trim_spaces(rest.substr(marker->first)), marker->second);
    } else {
      add_paragraph_line(trim_spaces(rest));
    }
  }

  RichText finish() {
    close_paragraph();
    close_list();
    return std::move(text_);
  }

 private:
  void add_item(Chars item, bool ordered) {
    close_paragraph();
    RichInlines content = parse_inlines(item, 0, true);
    // A list holds one kind of item, so "1. b" after "- a" starts a new list.
    if (list_ && list_->ordered != ordered) close_list();
    if (!list_) list_ = RichList{ordered, {}};
    list_->items.push_back(std::move(content));
  }

  void add_paragraph_line(Chars line) {
    close_list();
    RichInlines content = parse_inlines(line, 0, true);
    if (paragraph_) {
      paragraph_->content.push_back(RichLineBreak{});
      for (auto& node : content) paragraph_->content.push_back(std::move(node));
    } else {
      paragraph_ = RichParagraph{std::move(content)};
    }
  }

  void close_paragraph() {
    if (paragraph_) text_.blocks.emplace_back(std::move(*paragraph_));
    paragraph_.reset();
  }

  void close_list() {
    if (list_) text_.blocks.emplace_back(std::move(*list_));
    list_.reset();
  }

  RichText text_;
  std::optional<RichParagraph> paragraph_;
  std::optional<RichList> list_;
};

}  // namespace

RichText parse_rich_text(std::string_view text) {
  std::u32string chars = decode_utf8(text);
  // The line views point into chars, which has to outlive the loop.
  Chars rest = chars;
  BlockBuilder blocks;
  while (true) {
    std::size_t end = rest.find(U'\n');
    blocks.add_line(rest.substr(0, end));
    // The piece after the last newline is added before stopping. After a final newline it is an
    // empty line, which adds no block.
    if (end == Chars::npos) break;
    rest = rest.substr(end + 1);
  }
  return blocks.finish();
}

}  // namespace harventa::core
