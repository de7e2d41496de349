/*
 * Reads command arguments from a JSON value into typed records, or returns an error that holds the
 * finished message. A public reader passes read_record a table of keys, each paired with a
 * read_member instance, which picks the read_into overload by the field's C++ type. An object is
 * matched by key and an array by position, so the order of a table is part of the accepted input.
 * The first failure ends the reading, and the partly filled record is dropped with it.
 */
#include "harventa/core/arguments.hpp"

#include <cstddef>
#include <limits>
#include <nlohmann/json.hpp>
#include <span>

#include "harventa/core/json_messages.hpp"
#include "harventa/core/json_record_field.hpp"

namespace harventa::core {
namespace {

using Status = std::expected<void, ArgsError>;
using Failure = std::unexpected<ArgsError>;

Failure invalid_type(const Json& found, std::string_view expected) {
  return Failure(ArgsError{invalid_type_text(found, expected)});
}

// For content that is refused although its JSON type fits. `found` is a finished description: -1
// for a u32 gives "invalid value: integer `-1`, expected u32".
Failure invalid_value(const std::string& found, std::string_view expected) {
  return Failure(ArgsError{"invalid value: " + found + ", expected " + std::string(expected)});
}

Failure invalid_length(std::size_t length, std::string_view expected) {
  return Failure(ArgsError{invalid_length_text(length, expected)});
}

Failure missing_field(std::string_view key) { return Failure(ArgsError{missing_field_text(key)}); }

Failure unknown_variant(const std::string& found, std::span<const std::string_view> names) {
  return Failure(ArgsError{unknown_variant_text(found, names)});
}

// A value name, or an object whose one key is the name and whose value is null.
template <NamedEnum E>
std::expected<E, ArgsError> read_enum(const Json& value) {
  // Stays null for the plain string form, which has no inner value to check.
  const Json* inner = nullptr;
  std::string name;
  if (value.is_string()) {
    name = value.get<std::string>();
  } else if (value.is_object()) {
    // Must come before begin() is read, since an empty object has no first entry.
    if (value.size() != 1) return invalid_value("map", "map with a single key");
    name = value.begin().key();
    inner = &value.begin().value();
  } else {
    return invalid_type(value, "string or map");
  }
  const std::optional<E> found = enum_from_name<E>(name);
  // The name is judged before the inner value, so {"oldest":1} for a sort order reports the
  // unknown variant, not the 1.
  if (!found) return unknown_variant(name, kEnumNames<E>);
  if (inner != nullptr && !inner->is_null()) return invalid_type(*inner, "unit");
  return *found;
}

// Field readers, chosen by the type of the record's field.

Status read_into(const Json& value, std::string& text) {
  // The type is tested first because get throws on a value of another type, while these readers
  // report failures by their return value.
  if (!value.is_string()) return invalid_type(value, "a string");
  text = value.get<std::string>();
  return {};
}

template <NamedEnum E>
Status read_into(const Json& value, E& field) {
  auto read = read_enum<E>(value);
  if (!read) return Failure(std::move(read.error()));
  field = *read;
  return {};
}

template <NamedEnum E>
Status read_into(const Json& value, std::vector<E>& list) {
  if (!value.is_array()) return invalid_type(value, "a sequence");
  // Filled apart from the field, so a bad element leaves `list` as it was. Order and duplicates
  // are kept.
  std::vector<E> read_list;
  read_list.reserve(value.size());
  for (const Json& element : value) {
    auto read = read_enum<E>(element);
    if (!read) return Failure(std::move(read.error()));
    read_list.push_back(*read);
  }
  list = std::move(read_list);
  return {};
}

// Null means no value and is no error here, unlike for the string, enumeration and list readers.
Status read_into(const Json& value, std::optional<bool>& flag) {
  if (value.is_null()) {
    flag.reset();
  } else if (value.is_boolean()) {
    flag = value.get<bool>();
  } else {
    return invalid_type(value, "a boolean");
  }
  return {};
}

// Accepts 0 to 4294967295 or null. A number out of range is an invalid value, while a
// floating-point number is an invalid type even when whole, as with 1e3.
Status read_into(const Json& value, std::optional<std::uint32_t>& number) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint32_t>::max();
  if (value.is_null()) {
    number.reset();
  } else if (value.is_number_unsigned()) {
    const auto read = value.get<std::uint64_t>();
    if (read > kMax) return invalid_value(describe_json_value(value), "u32");
    // The range check above makes this narrowing lossless; 4294967296 would otherwise become 0.
    number = static_cast<std::uint32_t>(read);
  } else if (value.is_number_integer()) {
    // Reached by integers stored as signed: negative ones, and non-negative ones that were built
    // in memory from a signed type.
    const auto read = value.get<std::int64_t>();
    if (read < 0 || static_cast<std::uint64_t>(read) > kMax) {
      return invalid_value(describe_json_value(value), "u32");
    }
    number = static_cast<std::uint32_t>(read);
  } else {
    return invalid_type(value, "u32");
  }
  return {};
}

template <NamedEnum E>
Status read_into(const Json& value, std::optional<E>& field) {
  // Null has to be caught here, because read_enum refuses it.
  if (value.is_null()) {
    field.reset();
    return {};
  }
  auto read = read_enum<E>(value);
  if (!read) return Failure(std::move(read.error()));
  field = *read;
  return {};
}

// Taking the member pointer as a template argument gives each field its own plain function with
// one common signature, so fields of different types fit in one constexpr table.
template <auto Member>
Status read_member(const Json& value, typename MemberOf<decltype(Member)>::Record& record) {
  return read_into(value, record.*Member);
}

template <class R>
using Field = JsonRecordField<R, Status>;

// `required` leading fields must be given; the others keep their defaults.
template <class R, std::size_t N>
std::expected<R, ArgsError> read_record(const Json& args, std::string_view record_name,
                                        const std::array<Field<R>, N>& fields,
                                        std::size_t required = 0) {
  // Value-initialised, so a field that is never read keeps the default its record declares.
  R record{};
  if (args.is_object()) {
    // Marks the keys that were present and read, whatever their value: an empty string still
    // counts as given.
    std::array<bool, N> given{};
    for (auto entry = args.begin(); entry != args.end(); ++entry) {
      for (std::size_t i = 0; i < N; ++i) {
        // A key that matches no table entry falls through the inner loop and is ignored, its value
        // unread.
        if (fields[i].key != entry.key()) continue;
        if (auto read = fields[i].read(entry.value(), record); !read) {
          return Failure(std::move(read.error()));
        }
        given[i] = true;
        break;
      }
    }
    // Runs after all entries were read, so a broken value is reported before a missing field. It
    // indexes the first `required` entries, so `required` must not exceed N.
    for (std::size_t i = 0; i < required; ++i) {
      if (!given[i]) return missing_field(fields[i].key);
    }
    return record;
  }
  if (args.is_array()) {
    const std::size_t length = args.size();
    // Elements are read before the length is judged: [1,"b"] for a one-field record reports the 1,
    // not the length 2.
    for (std::size_t i = 0; i < N && i < length; ++i) {
      if (auto read = fields[i].read(args[i], record); !read) {
        return Failure(std::move(read.error()));
      }
    }
    // Only the required fields must be there; a shorter array leaves the later fields at their
    // defaults. The message names N, the full number of fields.
    if (length < required) {
      return invalid_length(length, "struct " + std::string(record_name) + " with " +
                                        std::to_string(N) + (N == 1 ? " element" : " elements"));
    }
    if (length > N) return invalid_length(length, "fewer elements in array");
    return record;
  }
  return invalid_type(args, "struct " + std::string(record_name));
}

// Required fields must stand first in a table, because read_record takes them as a leading count.
constexpr std::array<Field<ProductArgs>, 1> kProductArgsFields{{
    {"product_id", &read_member<&ProductArgs::product_id>},
}};

constexpr std::array<Field<TaskArgs>, 1> kTaskArgsFields{{
    {"task_id", &read_member<&TaskArgs::task_id>},
}};

constexpr std::array<Field<LinkArgs>, 1> kLinkArgsFields{{
    {"url", &read_member<&LinkArgs::url>},
}};

// Array input relies on this order: moving an entry would make existing positional arguments land
// in other fields.
constexpr std::array<Field<CatalogQuery>, 7> kCatalogQueryFields{{
    {"text", &read_member<&CatalogQuery::text>},
    {"kinds", &read_member<&CatalogQuery::kinds>},
    {"os", &read_member<&CatalogQuery::os>},
    {"formats", &read_member<&CatalogQuery::formats>},
    {"categories", &read_member<&CatalogQuery::categories>},
    {"license", &read_member<&CatalogQuery::license>},
    {"sort", &read_member<&CatalogQuery::sort>},
}};

// A patch can change only what is listed here; `download_dir` is not, so an object that names it
// is read as if the key were absent.
constexpr std::array<Field<SettingsPatch>, 8> kSettingsPatchFields{{
    {"channel", &read_member<&SettingsPatch::channel>},
    {"autostart", &read_member<&SettingsPatch::autostart>},
    {"notifications", &read_member<&SettingsPatch::notifications>},
    {"auto_download_updates", &read_member<&SettingsPatch::auto_download_updates>},
    {"bandwidth_limit_kbps", &read_member<&SettingsPatch::bandwidth_limit_kbps>},
    {"plugin_folder", &read_member<&SettingsPatch::plugin_folder>},
    {"language", &read_member<&SettingsPatch::language>},
    {"reduce_motion", &read_member<&SettingsPatch::reduce_motion>},
}};

// In array form null skips a position, so [null,null,null,"macos_x64"] sets only `host`.
constexpr std::array<Field<DevStatePatch>, 9> kDevStatePatchFields{{
    {"offline", &read_member<&DevStatePatch::offline>},
    {"server_error", &read_member<&DevStatePatch::server_error>},
    {"latency_ms", &read_member<&DevStatePatch::latency_ms>},
    {"host", &read_member<&DevStatePatch::host>},
    {"large_catalog", &read_member<&DevStatePatch::large_catalog>},
    {"empty_account", &read_member<&DevStatePatch::empty_account>},
    {"fail_next_download", &read_member<&DevStatePatch::fail_next_download>},
    {"fail_next_verification", &read_member<&DevStatePatch::fail_next_verification>},
    {"session_expired", &read_member<&DevStatePatch::session_expired>},
}};

}  // namespace

std::string describe_args_error(const ArgsError& error) { return error.text; }

std::expected<ProductArgs, ArgsError> read_product_args(const Json& args) {
  return read_record(args, "ProductArgs", kProductArgsFields, 1);
}

std::expected<TaskArgs, ArgsError> read_task_args(const Json& args) {
  return read_record(args, "TaskArgs", kTaskArgsFields, 1);
}

std::expected<LinkArgs, ArgsError> read_link_args(const Json& args) {
  return read_record(args, "LinkArgs", kLinkArgsFields, 1);
}

// No field is required, so {} and [] both give the default query.
std::expected<CatalogQuery, ArgsError> read_catalog_query(const Json& args) {
  return read_record(args, "CatalogQuery", kCatalogQueryFields);
}

std::expected<SettingsPatch, ArgsError> read_settings_patch(const Json& args) {
  return read_record(args, "SettingsPatch", kSettingsPatchFields);
}

std::expected<DevStatePatch, ArgsError> read_dev_state_patch(const Json& args) {
  return read_record(args, "DevStatePatch", kDevStatePatchFields);
}

}  // namespace harventa::core
