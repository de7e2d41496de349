// Checks and parses markup texts of 20,000 characters, the longest launcher
// notes: the patterns that make a span or link search run to the end of the
// text for every opener, next to an ordinary text of the same length.
#include <benchmark/benchmark.h>

#include <string>

#include "harventa/core/rich_text.hpp"

namespace harventa::core {
namespace {

constexpr std::size_t kChars = 20000;

// `head`, then `unit` repeated, then `tail`: kChars ASCII characters.
std::string repeated(std::string_view unit, std::string_view tail = {},
                     std::string_view head = {}) {
  std::string text(head);
  while (text.size() < kChars - tail.size()) text += unit;
  text.resize(kChars - tail.size());
  return text + std::string(tail);
}

const std::string kNotes = repeated(
    "Release **2.4** brings a _new_ limiter.\n\n- Faster *loading* of large presets\n"
    "- Fixed a crash, see [the notes](https://www.harventa.example/notes?v=2.4#fix)\n"
    "1. Update\n2. Restart the host\n\n");

void BM_CheckLink(benchmark::State& state, const std::string& text) {
  for (auto _ : state) benchmark::DoNotOptimize(check_link(text, kChars));
}

void BM_ParseRichText(benchmark::State& state, const std::string& text) {
  for (auto _ : state) benchmark::DoNotOptimize(parse_rich_text(text));
}

#define RICH_TEXT_CASE(name, text)                                            \
  BENCHMARK_CAPTURE(BM_CheckLink, name, text)->Unit(benchmark::kMillisecond); \
  BENCHMARK_CAPTURE(BM_ParseRichText, name, text)->Unit(benchmark::kMillisecond)

RICH_TEXT_CASE(notes, kNotes);
// Span openers without closers.
RICH_TEXT_CASE(star_openers, repeated("*a "));
RICH_TEXT_CASE(strong_openers, repeated("**a "));
RICH_TEXT_CASE(underscore_openers, repeated("_a "));
// Every opener's search meets every unfinished link.
RICH_TEXT_CASE(openers_and_unclosed_links, repeated("*a [a]( "));
// Every label ends at its own "](" and every address runs to the one ")".
RICH_TEXT_CASE(links_to_the_last_paren, repeated("[a](", ")"));
// Spans and a link label nested six deep around the whole text, each level
// holding openers.
RICH_TEXT_CASE(nested_spans, repeated("*a _b ", " f** e* d_](https://harventa.example) c** b* a_",
                                      "_a *b **c [_d *e **f "));

}  // namespace
}  // namespace harventa::core
