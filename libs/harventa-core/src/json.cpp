#include "harventa/core/json.hpp"

#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <vector>

namespace harventa::core {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Thrown from the parser's callback to stop at the first level too deep.
struct TooDeep {};

}  // namespace

std::string write_json(const Json& value) {
  return value.dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace);
}

std::string write_json_pretty(const Json& value) {
  return value.dump(2, ' ', false, nlohmann::detail::error_handler_t::replace);
}

std::string describe_json_error(const JsonError& error) { return error.text; }

std::expected<Json, JsonError> read_json_strict(std::string_view text,
                                                const RepeatableKey& repeatable,
                                                const SkippedKey& skipped) {
  // The parser would skip a byte-order mark; only white space may surround the value.
  if (text.starts_with(kByteOrderMark)) {
    return std::unexpected(JsonError{"byte-order mark before the document"});
  }
  std::vector<std::set<std::string>> open_objects;
  std::optional<std::string> duplicate;
  // The depth of the skipped key whose value is being read. The parser reports
  // no ends inside a dropped value: the value is over at the next key of the
  // same object or at the end of that object.
  std::optional<int> skipping;
  auto watch = [&](int depth, Json::parse_event_t event, Json& parsed) {
    if (skipping) {
      if (depth > *skipping || (depth == *skipping && event != Json::parse_event_t::key)) {
        return true;
      }
      skipping.reset();
    }
    switch (event) {
      case Json::parse_event_t::array_start:
        if (depth >= kMaxJsonDepth) throw TooDeep{};
        break;
      case Json::parse_event_t::object_start:
        if (depth >= kMaxJsonDepth) throw TooDeep{};
        open_objects.emplace_back();
        break;
      case Json::parse_event_t::object_end:
        if (!open_objects.empty()) open_objects.pop_back();
        break;
      case Json::parse_event_t::key: {
        const auto& key = parsed.get_ref<const std::string&>();
        if (skipped && skipped(depth, key)) {
          skipping = depth;
          return false;
        }
        if (!open_objects.empty() && !open_objects.back().insert(key).second && !duplicate &&
            !(repeatable && repeatable(depth, key))) {
          duplicate = key;
        }
        break;
      }
      default:
        break;
    }
    return true;
  };
  try {
    Json value = Json::parse(text.begin(), text.end(), watch);
    if (duplicate) return std::unexpected(JsonError{"duplicate key \"" + *duplicate + "\""});
    return value;
  } catch (const TooDeep&) {
    return std::unexpected(
        JsonError{"nesting deeper than " + std::to_string(kMaxJsonDepth) + " levels"});
  } catch (const Json::exception& error) {
    return std::unexpected(JsonError{error.what()});
  }
}

std::expected<Json, JsonError> read_json_message(std::string_view text) {
  return read_json_strict(text, [](int, std::string_view) { return true; });
}

}  // namespace harventa::core
