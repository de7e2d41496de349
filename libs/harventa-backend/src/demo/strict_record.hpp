#pragma once

// Strict typed reading of small JSON records: every key of the record is
// required, no other key is allowed, and a record may also come as an array
// of its values in key order. Failures name the value's location as a JSON
// pointer after the message ("... at /entitlements/2/status").

#include <array>
#include <cstddef>
#include <expected>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "harventa/core/enum_names.hpp"
#include "harventa/core/json.hpp"
#include "harventa/core/json_messages.hpp"
#include "harventa/core/json_record_field.hpp"
#include "harventa/core/manifest/manifest_issue.hpp"

namespace harventa::backend::strict {

using core::Json;

struct ReadError {
  std::string pointer;
  std::string message;
};

using Status = std::expected<void, ReadError>;

inline std::unexpected<ReadError> fail(std::string message) {
  return std::unexpected(ReadError{{}, std::move(message)});
}

// The failure of a value found under `step` (a key or an index) of its parent.
inline std::unexpected<ReadError> inside(std::string_view step, ReadError error) {
  error.pointer = core::child_pointer("", step) + error.pointer;
  return std::unexpected(std::move(error));
}

// Specialised for each record: `name` ("MockDevice") and `fields`, an array
// of Field in key order.
template <class R>
struct Record;

template <class R>
using Field = core::JsonRecordField<R, Status>;

template <class R>
concept StrictRecord = requires {
  Record<R>::fields;
};

inline Status read_into(const Json& value, std::string& text) {
  if (!value.is_string()) return fail(core::invalid_type_text(value, "a string"));
  text = value.get<std::string>();
  return {};
}

template <core::NamedEnum E>
Status read_into(const Json& value, E& field) {
  if (!value.is_string()) return fail(core::invalid_type_text(value, "a string"));
  const auto& name = value.get_ref<const std::string&>();
  const auto found = core::enum_from_name<E>(name);
  if (!found) return fail(core::unknown_variant_text(name, core::kEnumNames<E>));
  field = *found;
  return {};
}

template <StrictRecord R>
Status read_into(const Json& value, R& record);

template <class T>
Status read_into(const Json& value, std::vector<T>& list) {
  if (!value.is_array()) return fail(core::invalid_type_text(value, "a sequence"));
  std::vector<T> read_list(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (auto read = read_into(value[i], read_list[i]); !read) {
      return inside(std::to_string(i), std::move(read.error()));
    }
  }
  list = std::move(read_list);
  return {};
}

template <auto Member>
Status read_member(const Json& value, typename core::MemberOf<decltype(Member)>::Record& record) {
  return read_into(value, record.*Member);
}

template <StrictRecord R>
Status read_into(const Json& value, R& record) {
  constexpr auto& fields = Record<R>::fields;
  constexpr std::size_t count = fields.size();
  const std::string expected = "struct " + std::string(Record<R>::name);
  if (value.is_array()) {
    if (value.size() < count) {
      return fail(core::invalid_length_text(
          value.size(), expected + " with " + std::to_string(count) + " elements"));
    }
    if (value.size() > count) {
      return fail(core::invalid_length_text(value.size(), "fewer elements in array"));
    }
    for (std::size_t i = 0; i < count; ++i) {
      if (auto read = fields[i].read(value[i], record); !read) {
        return inside(std::to_string(i), std::move(read.error()));
      }
    }
    return {};
  }
  if (!value.is_object()) return fail(core::invalid_type_text(value, expected));
  std::array<std::string_view, count> keys{};
  for (std::size_t i = 0; i < count; ++i) keys[i] = fields[i].key;
  for (const auto& entry : value.items()) {
    std::size_t i = 0;
    while (i < count && fields[i].key != entry.key()) ++i;
    if (i == count) return fail(core::unknown_field_text(entry.key(), keys));
  }
  for (const Field<R>& field : fields) {
    const auto member = value.find(std::string(field.key));
    if (member == value.end()) return fail(core::missing_field_text(field.key));
    if (auto read = field.read(*member, record); !read) {
      return inside(field.key, std::move(read.error()));
    }
  }
  return {};
}

// Reads the value as the record R.
template <StrictRecord R>
std::expected<R, ReadError> read_record(const Json& value) {
  R record{};
  if (auto read = read_into(value, record); !read) return std::unexpected(std::move(read.error()));
  return record;
}

}  // namespace harventa::backend::strict
