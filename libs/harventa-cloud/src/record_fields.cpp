/*
 * Looks up members of a JSON object by key, checks their type and range, and throws ReadFailure at
 * the first one that does not fit. read_document catches that exception and turns it into a
 * RecordError, so these functions belong inside its reader. Fields holds a reference to the JSON
 * value, which must outlive it.
 */
#include "record_fields.hpp"

#include <algorithm>

namespace harventa::cloud::wire {

// Cuts the parser's message from the marker to its end; a message without the marker is returned
// unchanged.
std::string without_input(std::string text) {
  if (const std::size_t quoted = text.find("; last read:"); quoted != std::string::npos) {
    text.erase(quoted);
  }
  return text;
}

void fail(std::string text) { throw ReadFailure{std::move(text)}; }

void require(bool ok, std::string_view label) {
  if (!ok) fail("invalid " + std::string(label));
}

Fields::Fields(const core::Json& value, std::string_view record,
               std::initializer_list<std::string_view> keys, bool skip_unknown)
    : object_(value), record_(record) {
  if (!value.is_object()) fail(record_ + ": expected an object");
  if (skip_unknown) return;
  for (const auto& item : value.items()) {
    if (std::find(keys.begin(), keys.end(), item.key()) == keys.end()) {
      fail(record_ + ": unknown key \"" + item.key() + "\"");
    }
  }
}

// A null member counts as absent: the optional readers return nullopt for it, and the required
// ones report a missing key.
const core::Json* Fields::find(std::string_view key) const {
  auto it = object_.find(key);
  if (it == object_.end() || it->is_null()) return nullptr;
  return &*it;
}

const core::Json& Fields::value(std::string_view key) const {
  const core::Json* found = find(key);
  if (found == nullptr) fail(record_ + ": missing key \"" + std::string(key) + "\"");
  return *found;
}

// Has to run before the typed get: the JSON library's own type exception is not a ReadFailure, and
// read_document would let it through.
static void expect_type(bool ok, const std::string& record, std::string_view key,
                        std::string_view type) {
  if (!ok) fail(record + ": \"" + std::string(key) + "\" must be " + std::string(type));
}

std::string Fields::text(std::string_view key) const {
  const core::Json& v = value(key);
  expect_type(v.is_string(), record_, key, "a string");
  return v.get<std::string>();
}

std::optional<std::string> Fields::optional_text(std::string_view key) const {
  if (find(key) == nullptr) return std::nullopt;
  return text(key);
}

std::uint64_t Fields::number(std::string_view key, std::uint64_t max) const {
  const core::Json& v = value(key);
  expect_type(v.is_number_unsigned() || v.is_number_integer(), record_, key, "an integer");
  // The sign is checked before the unsigned conversion, where -1 would become 18446744073709551615
  // and pass the default maximum.
  if (v.is_number_integer() && !v.is_number_unsigned()) {
    expect_type(v.get<std::int64_t>() >= 0, record_, key, "a non-negative integer");
  }
  const auto n = v.get<std::uint64_t>();
  if (n > max) fail(record_ + ": \"" + std::string(key) + "\" is out of range");
  return n;
}

bool Fields::flag(std::string_view key) const {
  const core::Json& v = value(key);
  expect_type(v.is_boolean(), record_, key, "a boolean");
  return v.get<bool>();
}

std::optional<bool> Fields::optional_flag(std::string_view key) const {
  if (find(key) == nullptr) return std::nullopt;
  return flag(key);
}

// The reference points into the document being read, so it is valid only as long as that document.
const core::Json& Fields::object(std::string_view key) const {
  const core::Json& v = value(key);
  expect_type(v.is_object(), record_, key, "an object");
  return v;
}

const core::Json& Fields::array(std::string_view key) const {
  const core::Json& v = value(key);
  expect_type(v.is_array(), record_, key, "an array");
  return v;
}

}  // namespace harventa::cloud::wire
