#pragma once

#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "harventa/core/json.hpp"

// Formatted text as the page receives it: a document of blocks, each block
// made of inline runs. Every node travels as an object tagged by `type`.
namespace harventa::core {

struct RichInline;

struct RichTextRun {
  std::string text{};
  bool operator==(const RichTextRun&) const = default;
};

struct RichStrong {
  std::vector<RichInline> content{};
  bool operator==(const RichStrong&) const = default;
};

struct RichEmphasis {
  std::vector<RichInline> content{};
  bool operator==(const RichEmphasis&) const = default;
};

struct RichLink {
  std::string href{};
  std::vector<RichInline> content{};
  bool operator==(const RichLink&) const = default;
};

struct RichLineBreak {
  bool operator==(const RichLineBreak&) const = default;
};

// Variants in order: text, strong, emphasis, link, line_break.
struct RichInline {
  using Node = std::variant<RichTextRun, RichStrong, RichEmphasis, RichLink, RichLineBreak>;
  Node node;

  template <class T>
  requires std::is_constructible_v<Node, T&&> RichInline(T&& value)
      : node(std::forward<T>(value)) {}  // NOLINT: implicit on purpose

  bool operator==(const RichInline&) const = default;
};

struct RichParagraph {
  std::vector<RichInline> content{};
  bool operator==(const RichParagraph&) const = default;
};

struct RichList {
  bool ordered = false;
  std::vector<std::vector<RichInline>> items{};
  bool operator==(const RichList&) const = default;
};

// Variants in order: paragraph, list.
using RichBlock = std::variant<RichParagraph, RichList>;

struct RichText {
  std::vector<RichBlock> blocks{};
  bool operator==(const RichText&) const = default;
};

Json to_json(const RichInline& node);
Json to_json(const RichBlock& block);
Json to_json(const RichText& text);

}  // namespace harventa::core
