/*
 * Checks InlineMarkup, which notes the answers of earlier searches, against plain forward searches
 * that keep nothing between calls. Random texts built from markup pieces are decoded and queried
 * at each index, once with links recognised and once without. forward_link and forward_closer give
 * the expected link and closer, while open_span comes from the code under test and supplies the
 * opener to both sides. A change to the markup rules therefore has to be made in the forward
 * searches as well.
 */
#include "rich_text_markup.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "harventa/core/link_rules.hpp"
#include "unicode_text.hpp"

namespace harventa::core {
namespace {

// The searches as the markup rules state them, each reading forward from its
// opener: slow on long texts, plain to check against.
std::optional<LinkMatch> forward_link(Chars s, std::size_t open) {
  std::size_t j = open + 1;
  while (j < s.size()) {
    if (is_escape_at(s, j)) {
      j += 2;
      continue;
    }
    if (s[j] == U'[') return std::nullopt;
    if (s[j] == U']') {
      // Only a "]" directly followed by "(" ends a label. Any other unescaped "]" rules the link
      // out, so "[a] (x)" is none.
      if (j + 1 < s.size() && s[j + 1] == U'(') break;
      return std::nullopt;
    }
    ++j;
  }
  if (j >= s.size()) return std::nullopt;
  bool has_content = false;
  for (std::size_t k = open + 1; k < j; ++k) has_content = has_content || !is_white_space(s[k]);
  if (!has_content) return std::nullopt;
  std::size_t address = j + 2;
  // The address runs to the first ")", and a backslash has no effect there, so an address cannot
  // contain ")".
  std::size_t close = s.find(U')', address);
  if (close == Chars::npos || close == address) return std::nullopt;
  if (!is_allowlisted_link(encode_utf8(s.substr(address, close - address)))) return std::nullopt;
  return LinkMatch{j, close + 1};
}

std::optional<std::size_t> forward_closer(Chars s, SpanOpener opener, bool links) {
  std::size_t k = opener.content_begin;
  while (k < s.size()) {
    if (links && s[k] == U'[') {
      if (auto link = forward_link(s, k)) {
        // The whole link is stepped over, so a "*" in its label or address cannot close a span
        // opened before it.
        k = link->end;
        continue;
      }
    }
    if (is_escape_at(s, k)) {
      k += 2;
      continue;
    }
    // A closer needs content before it and no white space directly before it: in "*a *" the star
    // at index 3 does not count.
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
        // A pair of stars is passed as a unit, so neither half closes single-star emphasis: "*a
        // **b** c*" closes at index 10.
        if (double_star) {
          k += 2;
          continue;
        }
        if (s[k] == U'*' && counts) return k;
        break;
      case SpanKind::underscore_emphasis:
        // In "_a_b_" the underscore at index 2 is followed by a letter and is passed over; the one
        // at index 4 closes.
        if (s[k] == U'_' && counts && (k + 1 == s.size() || !is_alphanumeric(s[k + 1]))) return k;
        break;
    }
    ++k;
  }
  return std::nullopt;
}

// Texts made of the pieces that markup is built from, addresses on and off
// the allowlist included, so that spans, links and escapes interleave.
std::string random_markup(std::mt19937& random) {
  static const std::string_view pieces[] = {
      "*",
      "*",
      "**",
      "_",
      "_",
      "[",
      "]",
      "(",
      ")",
      "](",
      "\\",
      " ",
      " ",
      "a",
      "b",
      "1",
      "\xC3\xA9",  // an alphabetic letter outside ASCII
      "\xC2\xA0",  // white space outside ASCII
      ".",
      "https://harventa.example",
      "https://www.harventa.example/p?q=1#x",
      "https://evil.example",
      "[x](https://harventa.example)",
  };
  std::uniform_int_distribution<std::size_t> length(0, 24);
  std::uniform_int_distribution<std::size_t> piece(0, std::size(pieces) - 1);
  std::string text;
  for (std::size_t n = length(random); n > 0; --n) text += pieces[piece(random)];
  return text;
}

TEST(InlineMarkup, FindsWhatAForwardSearchFromEachOpenerFinds) {
  std::mt19937 random(20250);
  for (int round = 0; round < 2000; ++round) {
    const std::string text = random_markup(random);
    const std::u32string chars = decode_utf8(text);
    for (bool links : {true, false}) {
      // One object serves all indices of a text, so later queries meet the answers noted by
      // earlier ones. A fresh object per index would leave that reuse untested.
      InlineMarkup markup(chars, links);
      for (std::size_t i = 0; i < chars.size(); ++i) {
        SCOPED_TRACE(testing::Message() << text << " at " << i << (links ? "" : " without links"));
        auto link = markup.link_at(i);
        auto expected_link =
            links && chars[i] == U'[' ? forward_link(chars, i) : std::optional<LinkMatch>{};
        // A mismatch ends the test here, before expected_link is dereferenced below.
        ASSERT_EQ(link.has_value(), expected_link.has_value());
        if (link) {
          EXPECT_EQ(link->label_end, expected_link->label_end);
          EXPECT_EQ(link->end, expected_link->end);
        }
        auto span = markup.span_at(i);
        auto opener = open_span(chars, i);
        auto expected_close = opener ? forward_closer(chars, *opener, links) : std::nullopt;
        ASSERT_EQ(span.has_value(), expected_close.has_value());
        if (span) {
          EXPECT_EQ(span->kind, opener->kind);
          EXPECT_EQ(span->content_begin, opener->content_begin);
          EXPECT_EQ(span->close, *expected_close);
        }
      }
    }
  }
}

}  // namespace
}  // namespace harventa::core
