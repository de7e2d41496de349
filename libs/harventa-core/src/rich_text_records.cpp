#include "harventa/core/rich_text_records.hpp"

#include "record_json.hpp"

namespace harventa::core {
namespace {

Json inlines(const std::vector<RichInline>& content) { return record_json::records(content); }

struct InlineWriter {
  Json operator()(const RichTextRun& run) const { return {{"type", "text"}, {"text", run.text}}; }
  Json operator()(const RichStrong& strong) const {
    return {{"type", "strong"}, {"content", inlines(strong.content)}};
  }
  Json operator()(const RichEmphasis& emphasis) const {
    return {{"type", "emphasis"}, {"content", inlines(emphasis.content)}};
  }
  Json operator()(const RichLink& link) const {
    return {{"type", "link"}, {"href", link.href}, {"content", inlines(link.content)}};
  }
  Json operator()(const RichLineBreak&) const { return {{"type", "line_break"}}; }
};

struct BlockWriter {
  Json operator()(const RichParagraph& paragraph) const {
    return {{"type", "paragraph"}, {"content", inlines(paragraph.content)}};
  }
  Json operator()(const RichList& list) const {
    Json items = Json::array();
    for (const auto& item : list.items) items.push_back(inlines(item));
    return {{"type", "list"}, {"ordered", list.ordered}, {"items", std::move(items)}};
  }
};

}  // namespace

Json to_json(const RichInline& node) { return std::visit(InlineWriter{}, node.node); }

Json to_json(const RichBlock& block) { return std::visit(BlockWriter{}, block); }

Json to_json(const RichText& text) {
  Json out = Json::object();
  out["blocks"] = record_json::records(text.blocks);
  return out;
}

}  // namespace harventa::core
