#include "rich_text_markup.hpp"

#include "harventa/core/link_rules.hpp"
#include "unicode_text.hpp"

namespace harventa::core {
namespace {

constexpr std::size_t kNone = Chars::npos;
constexpr std::size_t kUnknown = kNone - 1;

bool is_escapable(char32_t c) {
  return c == U'(' || c == U')' || c == U'*' || c == U'[' || c == U'\\' || c == U']' || c == U'_';
}

// Every character of an allowed address is printable ASCII other than a
// bracket or a parenthesis.
bool may_be_in_address(char32_t c) {
  return c >= 0x21 && c <= 0x7E && c != U'[' && c != U']' && c != U'(' && c != U')';
}

// The index after the ")" that ends an address starting at `begin`, when the
// address is allowed; kNone otherwise. The characters are tested first and the
// first one that cannot be in an address must be the ")": that test stops
// before the next "](", so no character is examined for two addresses.
std::size_t link_end(Chars s, std::size_t begin) {
  std::size_t close = begin;
  while (close < s.size() && may_be_in_address(s[close])) ++close;
  if (close == begin || close == s.size() || s[close] != U')') return kNone;
  return is_allowlisted_link(encode_utf8(s.substr(begin, close - begin))) ? close + 1 : kNone;
}

}  // namespace

bool is_escape_at(Chars s, std::size_t i) {
  return s[i] == U'\\' && i + 1 < s.size() && is_escapable(s[i + 1]);
}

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

std::optional<LinkMatch> InlineMarkup::link_at(std::size_t i) {
  if (!links_ || s_[i] != U'[') return std::nullopt;
  LabelEnd end = label_end_from(i + 1);
  if (end.link_end == kNone) return std::nullopt;
  for (std::size_t k = i + 1; k < end.label_end; ++k) {
    if (!is_white_space(s_[k])) return LinkMatch{end.label_end, end.link_end};
  }
  return std::nullopt;
}

// A label is read on from the character after its "[": an escape pair is
// skipped, a "[" ends the search without a link, and a "]" ends it with one
// only when "(" follows.
InlineMarkup::LabelEnd InlineMarkup::label_end_from(std::size_t p) {
  const std::size_t n = s_.size();
  if (label_ends_.empty()) {
    label_ends_.assign(n + 1, LabelEnd{kUnknown, kUnknown});
    label_ends_[n] = LabelEnd{kNone, kNone};
  }
  label_path_.clear();
  while (label_ends_[p].label_end == kUnknown) {
    if (s_[p] == U'[') {
      label_ends_[p] = LabelEnd{kNone, kNone};
    } else if (s_[p] == U']') {
      bool opens_address = p + 1 < n && s_[p + 1] == U'(';
      label_ends_[p] = opens_address ? LabelEnd{p, link_end(s_, p + 2)} : LabelEnd{kNone, kNone};
    } else {
      label_path_.push_back(p);
      p += is_escape_at(s_, p) ? 2 : 1;
    }
  }
  for (std::size_t passed : label_path_) label_ends_[passed] = label_ends_[p];
  return label_ends_[p];
}

std::optional<SpanMatch> InlineMarkup::span_at(std::size_t i) {
  auto opener = open_span(s_, i);
  if (!opener) return std::nullopt;
  // No closer counts at the content's first character: nothing inside the
  // content stands before it.
  SearchStep first = search_step(opener->kind, opener->content_begin, false);
  std::size_t close = closer_from(opener->kind, first.next);
  if (close == kNone) return std::nullopt;
  return SpanMatch{opener->kind, opener->content_begin, close};
}

// The closer that a search arriving at k, after the content's first
// character, finds.
std::size_t InlineMarkup::closer_from(SpanKind kind, std::size_t k) {
  auto& closers = closers_[static_cast<std::size_t>(kind)];
  if (closers.empty()) {
    closers.assign(s_.size() + 1, kUnknown);
    closers.back() = kNone;
  }
  closer_path_.clear();
  while (closers[k] == kUnknown) {
    SearchStep step = search_step(kind, k, !is_white_space(s_[k - 1]));
    if (step.closes) {
      closers[k] = k;
    } else {
      closer_path_.push_back(k);
      k = step.next;
    }
  }
  for (std::size_t passed : closer_path_) closers[passed] = closers[k];
  return closers[k];
}

// A link is skipped as a whole and an escape pair as a pair. A candidate
// closer `counts` when the character before it lies inside the content and is
// not white space.
InlineMarkup::SearchStep InlineMarkup::search_step(SpanKind kind, std::size_t k, bool counts) {
  if (auto link = link_at(k)) return {false, link->end};
  if (is_escape_at(s_, k)) return {false, k + 2};
  bool double_star = s_[k] == U'*' && k + 1 < s_.size() && s_[k + 1] == U'*';
  switch (kind) {
    case SpanKind::strong:
      if (double_star) return {counts, counts ? k : k + 2};
      break;
    case SpanKind::star_emphasis:
      if (double_star) return {false, k + 2};
      if (s_[k] == U'*' && counts) return {true, k};
      break;
    case SpanKind::underscore_emphasis:
      if (s_[k] == U'_' && counts && (k + 1 == s_.size() || !is_alphanumeric(s_[k + 1]))) {
        return {true, k};
      }
      break;
  }
  return {false, k + 1};
}

}  // namespace harventa::core
