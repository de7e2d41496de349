/*
 * Writes parsed rich text as records and JSON values. write_record opens an object for a node,
 * block or whole text, and std::visit picks the writer overload that fills in its fields. The
 * to_json functions at the end go through record_value.
 */
#include "harventa/core/rich_text_records.hpp"

#include "record_writer.hpp"

namespace harventa::core {
namespace {

// Each overload writes a "type" name that tells the alternatives apart, then that alternative's
// own fields. A new inline alternative needs an overload here, or std::visit does not compile.
template <class Out>
struct InlineWriter {
  Out& out;
  void operator()(const RichTextRun& run) const {
    field(out, "type", "text");
    field(out, "text", run.text);
  }
  void operator()(const RichStrong& strong) const {
    field(out, "type", "strong");
    field(out, "content", strong.content);
  }
  void operator()(const RichEmphasis& emphasis) const {
    field(out, "type", "emphasis");
    field(out, "content", emphasis.content);
  }
  void operator()(const RichLink& link) const {
    field(out, "type", "link");
    field(out, "href", link.href);
    field(out, "content", link.content);
  }
  // A line break has no data beyond its type.
  void operator()(const RichLineBreak&) const { field(out, "type", "line_break"); }
};

template <class Out>
struct BlockWriter {
  Out& out;
  void operator()(const RichParagraph& paragraph) const {
    field(out, "type", "paragraph");
    field(out, "content", paragraph.content);
  }
  void operator()(const RichList& list) const {
    field(out, "type", "list");
    field(out, "ordered", list.ordered);
    field(out, "items", list.items);
  }
};

}  // namespace

// RichInline wraps its variant in the member node, whereas RichBlock is itself the variant and is
// visited directly.
template <class Out>
void write_record(Out& out, const RichInline& node) {
  object(out, [&] { std::visit(InlineWriter{out}, node.node); });
}

template <class Out>
void write_record(Out& out, const RichBlock& block) {
  object(out, [&] { std::visit(BlockWriter{out}, block); });
}

template <class Out>
void write_record(Out& out, const RichText& text) {
  object(out, [&] { field(out, "blocks", text.blocks); });
}

HARVENTA_RECORD_OUTPUTS(RichInline);
HARVENTA_RECORD_OUTPUTS(RichBlock);
HARVENTA_RECORD_OUTPUTS(RichText);

Json to_json(const RichInline& node) { return record_value(node); }
Json to_json(const RichBlock& block) { return record_value(block); }
Json to_json(const RichText& text) { return record_value(text); }

}  // namespace harventa::core
