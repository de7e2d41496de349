/*
 * Puts together the wording of errors about JSON that does not have the expected shape. Each
 * function returns a finished phrase and keeps no state. The messages about a wrong type or length
 * take their expected part as free text, while the two about unknown names send their list through
 * expected_names, so that both word the choices alike.
 */
#include "harventa/core/json_messages.hpp"

#include <cstdint>
#include <nlohmann/json.hpp>

namespace harventa::core {

std::string describe_json_value(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    // Unsigned numbers are read as 64-bit unsigned, so one above the signed maximum still prints
    // as itself and not as a negative number.
    case Json::value_t::number_unsigned:
      return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
    case Json::value_t::number_integer:
      return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
    case Json::value_t::number_float:
      return "floating point `" + write_json(value) + "`";
    case Json::value_t::string:
      // No backticks here: the written JSON brings its own double quotes and escapes.
      return "string " + write_json(value);
    case Json::value_t::array:
      return "sequence";
    case Json::value_t::object:
      return "map";
    default:
      return "byte array";
  }
}

std::string expected_names(std::span<const std::string_view> names) {
  auto quoted = [](std::string_view name) { return "`" + std::string(name) + "`"; };
  if (names.size() == 1) return quoted(names[0]);
  if (names.size() == 2) return quoted(names[0]) + " or " + quoted(names[1]);
  // Three names give "one of `a`, `b`, `c`". An empty list also ends up here and leaves "one of "
  // with nothing after it.
  std::string text = "one of ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += ", ";
    text += quoted(names[i]);
  }
  return text;
}

std::string invalid_type_text(const Json& found, std::string_view expected) {
  return "invalid type: " + describe_json_value(found) + ", expected " + std::string(expected);
}

std::string invalid_length_text(std::size_t length, std::string_view expected) {
  return "invalid length " + std::to_string(length) + ", expected " + std::string(expected);
}

std::string missing_field_text(std::string_view key) {
  return "missing field `" + std::string(key) + "`";
}

std::string unknown_field_text(std::string_view key, std::span<const std::string_view> names) {
  return "unknown field `" + std::string(key) + "`, expected " + expected_names(names);
}

std::string unknown_variant_text(std::string_view name, std::span<const std::string_view> names) {
  return "unknown variant `" + std::string(name) + "`, expected " + expected_names(names);
}

}  // namespace harventa::core
