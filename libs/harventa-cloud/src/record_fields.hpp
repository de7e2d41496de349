#pragma once

// Strict reading of the service's records: undefined keys, wrong types and
// null where none is allowed fail the whole document.

#include <cstdint>
#include <expected>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "harventa/cloud/record_error.hpp"
#include "harventa/core/enum_names.hpp"
#include "harventa/core/json.hpp"

namespace harventa::cloud::wire {

struct ReadFailure {
  std::string text;
};

[[noreturn]] void fail(std::string text);

// Fails with "invalid " followed by the label when `ok` is false.
void require(bool ok, std::string_view label);

class Fields {
 public:
  // `skip_unknown` lets keys outside `keys` through (only the stored account does that).
  Fields(const core::Json& value, std::string_view record,
         std::initializer_list<std::string_view> keys, bool skip_unknown = false);

  const core::Json& value(std::string_view key) const;
  std::string text(std::string_view key) const;
  std::optional<std::string> optional_text(std::string_view key) const;
  std::uint64_t number(std::string_view key, std::uint64_t max = UINT64_MAX) const;
  bool flag(std::string_view key) const;
  std::optional<bool> optional_flag(std::string_view key) const;
  const core::Json& object(std::string_view key) const;
  const core::Json& array(std::string_view key) const;

  // The enumerator named by a text field.
  template <core::NamedEnum E>
  E choice(std::string_view key) const {
    const std::string word = text(key);
    if (const auto value = core::enum_from_name<E>(word)) return *value;
    fail("unknown " + std::string(key) + " \"" + word + "\"");
  }

 private:
  const core::Json* find(std::string_view key) const;

  const core::Json& object_;
  std::string record_;
};

// The parser's failure text without the input it quotes (a token may be in it).
std::string without_input(std::string text);

// Parses one whole document strictly and hands it to `read` (which may move
// parts out of it); a ReadFailure thrown inside becomes the error.
template <class Reader>
auto read_document(std::string_view bytes, Reader read)
    -> std::expected<decltype(read(std::declval<core::Json&>())), RecordError> {
  auto document = core::read_json_strict(bytes);
  if (!document) {
    return std::unexpected(RecordError{without_input(core::describe_json_error(document.error()))});
  }
  try {
    return read(*document);
  } catch (const ReadFailure& failure) {
    return std::unexpected(RecordError{failure.text});
  }
}

}  // namespace harventa::cloud::wire
