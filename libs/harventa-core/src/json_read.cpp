#include <nlohmann/json.hpp>
#include <optional>
#include <unordered_map>
#include <vector>

#include "dropped_number_feed.hpp"
#include "harventa/core/json.hpp"

namespace harventa::core {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Builds the document from the parser's events (nlohmann's SAX interface)
// under the readers' rules. Each event takes time in proportion to its own
// text: an object finds a repeated key through an index of its own rather
// than by going through its members, so a document is read in time linear in
// its length.
class StrictBuilder {
 public:
  StrictBuilder(const RepeatableKey& repeatable, const SkippedKey& skipped)
      : repeatable_(repeatable), skipped_(skipped) {}

  bool null() { return add(nullptr); }
  bool boolean(bool value) { return add(value); }
  bool number_integer(Json::number_integer_t value) { return add(value); }
  bool number_unsigned(Json::number_unsigned_t value) { return add(value); }
  bool number_float(Json::number_float_t value, const Json::string_t&) { return add(value); }
  bool string(Json::string_t& value) { return add(std::move(value)); }
  bool binary(Json::binary_t& value) { return add(std::move(value)); }
  bool start_object(std::size_t) { return open(Json::value_t::object); }
  bool start_array(std::size_t) { return open(Json::value_t::array); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }
  bool key(Json::string_t& key);
  bool parse_error(std::size_t, const std::string&, const Json::exception& error) {
    error_ = JsonError{error.what()};
    return false;
  }

  // Whether the parser is inside a value that is left out.
  bool dropping() const { return dropping_; }

  std::expected<Json, JsonError> result() &&;

 private:
  struct Open {
    Json* value;
    std::unordered_map<std::string, std::size_t> members;  // an object's keys and positions
  };

  template <class Value>
  bool add(Value&& value);
  // Puts the value in the innermost open container, or makes it the document.
  Json* place(Json value);
  bool open(Json::value_t type);
  bool close();

  const RepeatableKey& repeatable_;
  const SkippedKey& skipped_;
  Json document_;
  std::vector<Open> open_;
  Json* member_ = nullptr;  // where the value of the last key goes
  bool dropping_ = false;
  std::size_t dropped_open_ = 0;  // containers open inside the dropped value
  std::optional<std::string> duplicate_;
  std::optional<JsonError> error_;
};

template <class Value>
bool StrictBuilder::add(Value&& value) {
  if (dropping_) {
    dropping_ = dropped_open_ > 0;
  } else {
    place(Json(std::forward<Value>(value)));
  }
  return true;
}

Json* StrictBuilder::place(Json value) {
  if (open_.empty()) {
    document_ = std::move(value);
    return &document_;
  }
  Json& container = *open_.back().value;
  if (container.is_array()) {
    auto& items = container.get_ref<Json::array_t&>();
    items.push_back(std::move(value));
    return &items.back();
  }
  *member_ = std::move(value);
  return member_;
}

bool StrictBuilder::open(Json::value_t type) {
  if (dropping_) {
    ++dropped_open_;
    return true;
  }
  if (open_.size() >= kMaxJsonDepth) {
    error_ = JsonError{"nesting deeper than " + std::to_string(kMaxJsonDepth) + " levels"};
    return false;
  }
  open_.push_back({place(Json(type)), {}});
  return true;
}

bool StrictBuilder::close() {
  if (dropping_) {
    dropping_ = --dropped_open_ > 0;
  } else {
    open_.pop_back();
  }
  return true;
}

bool StrictBuilder::key(Json::string_t& key) {
  if (dropping_) return true;
  const int depth = static_cast<int>(open_.size());
  if (skipped_ && skipped_(depth, key)) {
    dropping_ = true;
    return true;
  }
  Open& object = open_.back();
  // The members as the vector they are: the index tells whether a key is new,
  // so no search of the members is needed.
  auto& members = static_cast<Json::object_t::Container&>(object.value->get_ref<Json::object_t&>());
  const auto [position, added] = object.members.try_emplace(key, members.size());
  if (added) {
    members.emplace_back(std::move(key), nullptr);
    member_ = &members.back().second;
    return true;
  }
  if (!duplicate_ && !(repeatable_ && repeatable_(depth, key))) duplicate_ = key;
  member_ = &members[position->second].second;
  return true;
}

std::expected<Json, JsonError> StrictBuilder::result() && {
  if (error_) return std::unexpected(std::move(*error_));
  if (duplicate_) return std::unexpected(JsonError{"duplicate key \"" + *duplicate_ + "\""});
  return std::move(document_);
}

}  // namespace

std::expected<Json, JsonError> read_json_strict(std::string_view text,
                                                const RepeatableKey& repeatable,
                                                const SkippedKey& skipped) {
  // The parser would skip a byte-order mark; only white space may surround the value.
  if (text.starts_with(kByteOrderMark)) {
    return std::unexpected(JsonError{"byte-order mark before the document"});
  }
  StrictBuilder builder(repeatable, skipped);
  if (skipped) {
    DroppedNumberFeed feed(text, [&builder] { return builder.dropping(); });
    Json::sax_parse(feed.begin(), feed.end(), &builder);
  } else {
    Json::sax_parse(text.begin(), text.end(), &builder);
  }
  return std::move(builder).result();
}

}  // namespace harventa::core
