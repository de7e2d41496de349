#pragma once

#include <expected>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

namespace harventa::core {

// Every JSON value this program writes keeps its keys in insertion order.
using Json = nlohmann::ordered_json;

// Compact text; text that is not valid UTF-8 is written with U+FFFD in place
// of the broken bytes, so writing never fails.
std::string write_json(const Json& value);

// Two-space indented text, with the same replacement rule.
std::string write_json_pretty(const Json& value);

// Arrays and objects nest at most this deep in a document that is read.
inline constexpr int kMaxJsonDepth = 64;

// The keys that may be given twice in one object, the later value winning;
// `depth` 1 is the document's outermost object.
using RepeatableKey = std::function<bool(int depth, std::string_view key)>;

// The keys that a reader leaves out with their values, however deep these
// nest: such a key may repeat, and neither the nesting limit nor the
// duplicate rule applies inside its value, whose numbers need not fit a
// double. `depth` as for RepeatableKey.
using SkippedKey = std::function<bool(int depth, std::string_view key)>;

// Why a text is no JSON document that the readers accept.
struct JsonError {
  std::string text;  // which rule the text breaks; a syntax error as the parser words it

  friend bool operator==(const JsonError&, const JsonError&) = default;
};

std::string describe_json_error(const JsonError& error);

// Reads one JSON document (white space around it allowed), in time linear in
// its length. Any syntax error, a number beyond a double's range, trailing
// content, a byte-order mark, nesting deeper than kMaxJsonDepth or a key given
// twice in one object (unless `repeatable` allows it) is an error, whose text
// says which. The keys that `skipped` names are left out of the document with
// their values.
std::expected<Json, JsonError> read_json_strict(std::string_view text,
                                                const RepeatableKey& repeatable = {},
                                                const SkippedKey& skipped = {});

// Reads a message as a JavaScript engine reads JSON: like read_json_strict,
// except that a key given twice keeps its last value.
std::expected<Json, JsonError> read_json_message(std::string_view text);

}  // namespace harventa::core
