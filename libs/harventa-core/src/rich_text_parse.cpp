#include <optional>

#include "harventa/core/link_rules.hpp"
#include "harventa/core/rich_text.hpp"
#include "unicode_text.hpp"

namespace harventa::core {

namespace {

using Chars = std::u32string_view;
using RichInlines = std::vector<RichInline>;

constexpr int kDeepestSpanDepth = 5;

bool is_escapable(char32_t c) {
  return c == U'(' || c == U')' || c == U'*' || c == U'[' || c == U'\\' || c == U']' || c == U'_';
}

bool is_escape_at(Chars s, std::size_t i) {
  return s[i] == U'\\' && i + 1 < s.size() && is_escapable(s[i + 1]);
}

Chars trim_spaces(Chars s) {
  std::size_t begin = s.find_first_not_of(U' ');
  if (begin == Chars::npos) return {};
  std::size_t end = s.find_last_not_of(U' ');
  return s.substr(begin, end - begin + 1);
}

struct LinkMatch {
  Chars label;
  std::string href;
  std::size_t end;  // index after the closing ")"
};

std::optional<LinkMatch> match_link(Chars s, std::size_t open) {
  std::size_t j = open + 1;
  while (j < s.size()) {
    if (is_escape_at(s, j)) {
      j += 2;
      continue;
    }
    if (s[j] == U'[') return std::nullopt;
    if (s[j] == U']') {
      if (j + 1 < s.size() && s[j + 1] == U'(') break;
      return std::nullopt;
    }
    ++j;
  }
  if (j >= s.size()) return std::nullopt;
  Chars label = s.substr(open + 1, j - open - 1);
  bool has_content = false;
  for (char32_t c : label) has_content = has_content || !is_white_space(c);
  if (!has_content) return std::nullopt;
  std::size_t address = j + 2;
  std::size_t close = s.find(U')', address);
  if (close == Chars::npos || close == address) return std::nullopt;
  std::string href = encode_utf8(s.substr(address, close - address));
  if (!is_allowlisted_link(href)) return std::nullopt;
  return LinkMatch{label, std::move(href), close + 1};
}

enum class SpanKind { strong, star_emphasis, underscore_emphasis };

struct SpanOpener {
  SpanKind kind;
  std::size_t content_begin;
};

std::optional<SpanOpener> open_span(Chars s, std::size_t i) {
  bool has_next = i + 1 < s.size();
  if (s[i] == U'*') {
    if (has_next && s[i + 1] == U'*') {
      if (i + 2 < s.size() && !is_white_space(s[i + 2])) return SpanOpener{SpanKind::strong, i + 2};
      return std::nullopt;
    }
    if (has_next && !is_white_space(s[i + 1])) return SpanOpener{SpanKind::star_emphasis, i + 1};
    return std::nullopt;
  }
  if (s[i] == U'_' && (i == 0 || !is_alphanumeric(s[i - 1])) && has_next &&
      !is_white_space(s[i + 1])) {
    return SpanOpener{SpanKind::underscore_emphasis, i + 1};
  }
  return std::nullopt;
}

std::optional<std::size_t> find_closer(Chars s, SpanOpener opener, bool links) {
  std::size_t k = opener.content_begin;
  while (k < s.size()) {
    if (links && s[k] == U'[') {
      if (auto link = match_link(s, k)) {
        k = link->end;
        continue;
      }
    }
    if (is_escape_at(s, k)) {
      k += 2;
      continue;
    }
    bool counts = k > opener.content_begin && !is_white_space(s[k - 1]);
    bool double_star = s[k] == U'*' && k + 1 < s.size() && s[k + 1] == U'*';
    switch (opener.kind) {
      case SpanKind::strong:
        if (double_star) {
          if (counts) return k;
          k += 2;
          continue;
        }
        break;
      case SpanKind::star_emphasis:
        if (double_star) {
          k += 2;
          continue;
        }
        if (s[k] == U'*' && counts) return k;
        break;
      case SpanKind::underscore_emphasis:
        if (s[k] == U'_' && counts && (k + 1 == s.size() || !is_alphanumeric(s[k + 1]))) return k;
        break;
    }
    ++k;
  }
  return std::nullopt;
}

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
    pending_.clear();
  }

  RichInlines nodes_;
  std::string pending_;
};

RichInlines parse_inlines(Chars s, int depth, bool links) {
  InlineBuilder out;
  std::size_t i = 0;
  while (i < s.size()) {
    if (is_escape_at(s, i)) {
      out.add_char(s[i + 1]);
      i += 2;
      continue;
    }
    if (links && s[i] == U'[') {
      if (auto link = match_link(s, i)) {
        out.add_node(RichLink{std::move(link->href), parse_inlines(link->label, depth + 1, false)});
        i = link->end;
        continue;
      }
    }
    if (depth <= kDeepestSpanDepth && (s[i] == U'*' || s[i] == U'_')) {
      if (auto opener = open_span(s, i)) {
        if (auto close = find_closer(s, *opener, links)) {
          Chars content = s.substr(opener->content_begin, *close - opener->content_begin);
          RichInlines inner = parse_inlines(content, depth + 1, links);
          if (opener->kind == SpanKind::strong) {
            out.add_node(RichStrong{std::move(inner)});
            i = *close + 2;
          } else {
            out.add_node(RichEmphasis{std::move(inner)});
            i = *close + 1;
          }
          continue;
        }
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
  if (digits >= 1 && digits <= 9 && digits + 1 < rest.size() && rest[digits] == U'.' &&
      rest[digits + 1] == U' ') {
    return std::pair{digits + 2, true};
  }
  return std::nullopt;
}

class BlockBuilder {
 public:
  void add_line(Chars line) {
    std::size_t indent = line.find_first_not_of(U' ');
    Chars rest = indent == Chars::npos ? Chars{} : line.substr(indent);
    if (rest.empty()) {
      close_paragraph();
      close_list();
    } else if (auto marker = item_marker(rest)) {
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
  Chars rest = chars;
  BlockBuilder blocks;
  while (true) {
    std::size_t end = rest.find(U'\n');
    blocks.add_line(rest.substr(0, end));
    if (end == Chars::npos) break;
    rest = rest.substr(end + 1);
  }
  return blocks.finish();
}

}  // namespace harventa::core
