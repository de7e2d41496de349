/*
 * Fixes the behaviour of the text checks and of the rich text parser through tables of sources and
 * expected results. The check tests compare the whole TextIssue, code and message, and use texts
 * with several faults to settle which is reported. The parser tests build the expected document
 * with small helpers and compare it by equality, first for blocks, then for inline markup through
 * inlines_of, and last for the nesting limit.
 */
#include "harventa/core/rich_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace harventa::core {
namespace {

// The messages are compared word for word, so new wording in the checks has to be repeated here.
constexpr std::string_view kLinkMessage = "links must point to https URLs on an allowlisted host";
constexpr std::string_view kHtmlMessage =
    "HTML is not allowed: '<' cannot be followed by a letter, '/', '!' or '?'";

TextIssue invalid(std::string message) { return {TextIssueCode::invalid_value, message}; }

TEST(CheckRichText, ReportsTheFirstBrokenRule) {
  struct Case {
    std::string text;
    std::size_t max_chars;
    bool multi_line;
    std::optional<TextIssue> issue;
  };
  // Rows with two faults fix the order of the rules. "<b>toolong" has 10 characters against a
  // limit of 5 and reports its length, not its markup. "one\r\ntwo" on a single line reports
  // U+000D because it stands before the newline. The text with a zero byte is built with an
  // explicit length, as a plain literal would end at that byte.
  const Case cases[] = {
      {"Hello", 80, false, std::nullopt},
      {"", 80, false, invalid("text must not be blank")},
      {"  \n \n", 80, true, invalid("text must not be blank")},
      {"\xC2\xA0\xC2\xA0", 80, false, std::nullopt},  // no-break spaces are content
      {"\xE3\x80\x80", 80, false, std::nullopt},      // ideographic space too
      {"abcde", 5, false, std::nullopt},
      {"\xC3\xA9\xC3\xA9\xC3\xA9", 3, false, std::nullopt},  // characters, not bytes
      {"abcdef", 5, false, invalid("text is longer than 5 characters")},
      {"<b>toolong", 5, false, invalid("text is longer than 5 characters")},
      {"one\ntwo", 80, false, invalid("character U+000A is not allowed")},
      {"one\ntwo", 80, true, std::nullopt},
      {"one\r\ntwo", 80, true, invalid("character U+000D is not allowed")},
      {"one\r\ntwo", 80, false, invalid("character U+000D is not allowed")},
      {"tab\there", 80, true, invalid("character U+0009 is not allowed")},
      {std::string("nul\0x", 5), 80, true, invalid("character U+0000 is not allowed")},
      {"del\x7F", 80, true, invalid("character U+007F is not allowed")},
      {"rtl\xE2\x80\xAEtxt", 80, true, invalid("character U+202E is not allowed")},
      {"mark\xD8\x9C", 80, true, invalid("character U+061C is not allowed")},
      {"lrm\xE2\x80\x8E", 80, true, invalid("character U+200E is not allowed")},
      {"ls\xE2\x80\xA8", 80, true, invalid("character U+2028 is not allowed")},
      {"iso\xE2\x81\xA9", 80, true, invalid("character U+2069 is not allowed")},
      {"<b>bold</b>", 80, false,
       TextIssue{TextIssueCode::unsafe_markup, std::string(kHtmlMessage)}},
      {"a </p>", 80, false, TextIssue{TextIssueCode::unsafe_markup, std::string(kHtmlMessage)}},
      {"<!-- x", 80, false, TextIssue{TextIssueCode::unsafe_markup, std::string(kHtmlMessage)}},
      {"<?xml", 80, false, TextIssue{TextIssueCode::unsafe_markup, std::string(kHtmlMessage)}},
      {"a < b, 1 <2, x<=y, end <", 80, false, std::nullopt},
  };
  for (const auto& c : cases) {
    // The source is printed on failure, since the loop alone would not tell which row broke.
    EXPECT_EQ(check_rich_text(c.text, c.max_chars, c.multi_line), c.issue) << c.text;
  }
}

TEST(CheckLink, JudgesEveryLinkTarget) {
  const TextIssue disallowed{TextIssueCode::disallowed_link, std::string(kLinkMessage)};
  // Targets are judged at each "](", even where no link would be parsed: "](nothing" is refused
  // without a "[" of its own, and a missing ")" is refused too. The scheme has to be lower-case
  // https, a port is refused, and the host has to match as a whole, so further labels after an
  // allowlisted name do not pass. The last two rows show that unsafe markup and forbidden
  // characters are reported ahead of a bad link.
  const std::pair<std::string, std::optional<TextIssue>> cases[] = {
      {"See [site](https://www.harventa.example/p?a=1#x).", std::nullopt},
      {"[a](https://harventa.example) and [b](https://harventa-demo.example/x)", std::nullopt},
      {"no bracket before ](https://harventa.example/)", std::nullopt},
      {"Line one\nline two", std::nullopt},
      {"[a](http://www.harventa.example/p)", disallowed},
      {"[a](HTTPS://www.harventa.example/p)", disallowed},
      {"[a](https://www.harventa.example:8443/p)", disallowed},
      {"[a](https://evil.example/)", disallowed},
      {"[a](https://www.harventa.example.evil.test/)", disallowed},
      {"[a](https://www.harventa.example/a b)", disallowed},
      {"[a](https://harventa.example) then ](nothing", disallowed},
      {"[a](https://harventa.example", disallowed},
      {"[a]( https://harventa.example)", disallowed},
      {"<i>[a](https://evil.example/)",
       TextIssue{TextIssueCode::unsafe_markup, std::string(kHtmlMessage)}},
      {"tab\t[a](https://evil.example/)", invalid("character U+0009 is not allowed")},
  };
  // The limit of 5000 is far above the length of each text, so length never decides a row.
  for (const auto& [text, issue] : cases) EXPECT_EQ(check_link(text, 5000), issue) << text;
}

// Builders that keep the expected documents short.
using RichInlines = std::vector<RichInline>;

RichInline text(std::string value) { return RichTextRun{std::move(value)}; }
RichInline strong(RichInlines content) { return RichStrong{std::move(content)}; }
RichInline em(RichInlines content) { return RichEmphasis{std::move(content)}; }
RichInline link(std::string href, RichInlines content) {
  return RichLink{std::move(href), std::move(content)};
}
RichInline line_break() { return RichLineBreak{}; }
RichBlock paragraph(RichInlines content) { return RichParagraph{std::move(content)}; }
RichBlock bullets(std::vector<RichInlines> items) { return RichList{false, std::move(items)}; }
RichBlock numbered(std::vector<RichInlines> items) { return RichList{true, std::move(items)}; }

// Returns the inlines of a source expected to parse to a single paragraph. Otherwise it returns a
// marker text, so the comparison fails with a readable value and blocks[0] is never read from an
// empty document.
RichInlines inlines_of(std::string_view source) {
  RichText parsed = parse_rich_text(source);
  if (parsed.blocks.size() != 1) return {text("<not one block>")};
  const auto* block = std::get_if<RichParagraph>(&parsed.blocks[0]);
  return block ? block->content : RichInlines{text("<not a paragraph>")};
}

TEST(ParseRichText, BuildsParagraphsAndLists) {
  struct Case {
    std::string source;
    RichText expected;
  };
  // Neighbouring plain lines join one paragraph with a line break between them, while a blank line
  // or a list item ends it. Indentation does not nest lists: "  - c" becomes a third item beside
  // "a" and "b". "- " gives one empty item, and "-a" without the space is plain text. Nine digits
  // still number an item, ten do not. A tab or carriage return stays in the text, as only spaces
  // are trimmed and only "\n" splits lines.
  const Case cases[] = {
      {"one\ntwo\n\n- a\n- b\n1. c",
       {{paragraph({text("one"), line_break(), text("two")}), bullets({{text("a")}, {text("b")}}),
         numbered({{text("c")}})}}},
      {"", {}},
      {"\n  \n", {}},
      {"- ", {{bullets({{}})}}},
      {"-a\n1.b", {{paragraph({text("-a"), line_break(), text("1.b")})}}},
      {"- a\n* b\n  - c", {{bullets({{text("a")}, {text("b")}, {text("c")}})}}},
      {"- a\n1. b\n- c",
       {{bullets({{text("a")}}), numbered({{text("b")}}), bullets({{text("c")}})}}},
      {"123456789. nine", {{numbered({{text("nine")}})}}},
      {"1234567890. ten", {{paragraph({text("1234567890. ten")})}}},
      {"intro\n- item\nafter",
       {{paragraph({text("intro")}), bullets({{text("item")}}), paragraph({text("after")})}}},
      {"  padded  \n\ttabbed", {{paragraph({text("padded"), line_break(), text("\ttabbed")})}}},
      {"ends with newline\n", {{paragraph({text("ends with newline")})}}},
      {"a\r\nb", {{paragraph({text("a\r"), line_break(), text("b")})}}},
  };
  // Whole documents are compared, so an extra empty block or a split text run fails a row.
  for (const auto& c : cases) EXPECT_EQ(parse_rich_text(c.source), c.expected) << c.source;
}

TEST(ParseRichText, RecognisesSpansEscapesAndLinks) {
  constexpr std::string_view site = "https://www.harventa.example/p";
  struct Case {
    std::string source;
    RichInlines expected;
  };
  // Delimiters that open or close nothing have to come back as text, merged with their neighbours
  // into one run. In "x_y_ _z_" the first two underscores follow a letter and open nothing; the
  // third follows a space and does. "\\q" keeps its backslash because q cannot be escaped. In "[a
  // [b](...)" the second "[" ends the first label's search, so only the inner link is built. In
  // the row with "a*b" the star inside the label does not close the emphasis around the link.
  const Case cases[] = {
      {"**bold** *it* _under_",
       {strong({text("bold")}), text(" "), em({text("it")}), text(" "), em({text("under")})}},
      {"snake_case_name", {text("snake_case_name")}},
      {"** not bold**", {text("** not bold**")}},
      {"*a **b** c*", {em({text("a "), strong({text("b")}), text(" c")})}},
      {"*a *", {text("*a *")}},
      {"**a", {text("**a")}},
      {"*", {text("*")}},
      {"x_y_ _z_", {text("x_y_ "), em({text("z")})}},
      {"_a_b_", {em({text("a_b")})}},
      {"\\*not\\* \\q", {text("*not* \\q")}},
      {"end\\", {text("end\\")}},
      {"[label](https://www.harventa.example/p)", {link(std::string(site), {text("label")})}},
      {"go [**here**](https://www.harventa.example/p)!",
       {text("go "), link(std::string(site), {strong({text("here")})}), text("!")}},
      {"[x](https://evil.example/p)", {text("[x](https://evil.example/p)")}},
      {"[  ](https://www.harventa.example/p)", {text("[  ](https://www.harventa.example/p)")}},
      {"[](https://www.harventa.example/p)", {text("[](https://www.harventa.example/p)")}},
      {"[a [b](https://www.harventa.example/p)",
       {text("[a "), link(std::string(site), {text("b")})}},
      {"[a\\]b](https://www.harventa.example/p)", {link(std::string(site), {text("a]b")})}},
      {"[a] (https://www.harventa.example/p)", {text("[a] (https://www.harventa.example/p)")}},
      {"*see [a*b](https://www.harventa.example/p)*",
       {em({text("see "), link(std::string(site), {text("a*b")})})}},
      {"[lbl](https://www.harventa.example/p", {text("[lbl](https://www.harventa.example/p")}},
  };
  for (const auto& c : cases) EXPECT_EQ(inlines_of(c.source), c.expected) << c.source;
}

TEST(ParseRichText, StopsOpeningSpansAtDepthSix) {
  // Three spans, a link whose label adds a level, and two spans inside the
  // label reach depth six, where the innermost stars stay literal.
  std::string href = "https://harventa.example";
  std::string source = "_a *b **c [_d *e **f** e* d_](" + href + ") c** b* a_";
  // The label is parsed at depth 4, after three spans and the link itself. "_d" opens there and
  // "*e" at depth 5, so "e **f** e" is read at depth 6 and stays one text run.
  RichInlines label = {em({text("d "), em({text("e **f** e")}), text(" d")})};
  RichInlines expected = {
      em({text("a "),
          em({text("b "), strong({text("c "), link(href, label), text(" c")}), text(" b")}),
          text(" a")})};
  EXPECT_EQ(inlines_of(source), expected);
}

}  // namespace
}  // namespace harventa::core
