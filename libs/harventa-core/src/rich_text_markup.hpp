#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace harventa::core {

using Chars = std::u32string_view;

// A "\" followed by one of ( ) * [ \ ] _ stands for that character.
bool is_escape_at(Chars s, std::size_t i);

// A link that starts with the "[" at some index: the label ends at the "]" of
// its "](" and the address runs from after "](" to the ")" before `end`.
struct LinkMatch {
  std::size_t label_end;
  std::size_t end;  // index after the closing ")"
};

enum class SpanKind { strong, star_emphasis, underscore_emphasis };

struct SpanOpener {
  SpanKind kind;
  std::size_t content_begin;
};

// The span that the "*", "**" or "_" at i would open, whether or not it closes.
std::optional<SpanOpener> open_span(Chars s, std::size_t i);

struct SpanMatch {
  SpanKind kind;
  std::size_t content_begin;
  std::size_t close;  // index of the closing delimiter
};

// The links and spans of one run of characters: a line, an item, a label or
// a span's content. Label and closer searches walk forward as the rules read
// them, but where a search goes from an index does not depend on where it
// started: each answer is noted at every index the search passed, and a later
// search of the same kind stops there. No index is walked twice by one kind of
// search, so finding all links and spans takes time linear in the run's length.
class InlineMarkup {
 public:
  InlineMarkup(Chars s, bool links) : s_(s), links_(links) {}

  // The link that starts at i, when links are recognised here.
  std::optional<LinkMatch> link_at(std::size_t i);

  // The span that the "*", "**" or "_" at i opens, with its closer.
  std::optional<SpanMatch> span_at(std::size_t i);

 private:
  // Where a label read from some index ends, and the end of its link.
  struct LabelEnd {
    std::size_t label_end;
    std::size_t link_end;
  };

  struct SearchStep {
    bool closes;
    std::size_t next;
  };

  LabelEnd label_end_from(std::size_t p);
  std::size_t closer_from(SpanKind kind, std::size_t k);
  SearchStep search_step(SpanKind kind, std::size_t k, bool counts);

  Chars s_;
  bool links_;
  // Per index, the answer of a search arriving there, once known; empty until
  // the first search of that kind.
  std::vector<LabelEnd> label_ends_;
  std::array<std::vector<std::size_t>, 3> closers_;
  // The indices the current search has passed.
  std::vector<std::size_t> label_path_;
  std::vector<std::size_t> closer_path_;
};

}  // namespace harventa::core
