#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "harventa/core/json.hpp"

// The wording that the typed readers of JSON records share in their failures.
namespace harventa::core {

// The value found, as a failure names it: "integer `5`", "string \"x\"",
// "boolean `true`", "sequence", "map", "null".
std::string describe_json_value(const Json& value);

// The accepted names: "`a`", "`a` or `b`", or "one of `a`, `b`, `c`".
std::string expected_names(std::span<const std::string_view> names);

// "invalid type: <found>, expected <expected>"
std::string invalid_type_text(const Json& found, std::string_view expected);
// "invalid length <length>, expected <expected>"
std::string invalid_length_text(std::size_t length, std::string_view expected);
// "missing field `<key>`"
std::string missing_field_text(std::string_view key);
// "unknown field `<key>`, expected <names>"
std::string unknown_field_text(std::string_view key, std::span<const std::string_view> names);
// "unknown variant `<name>`, expected <names>"
std::string unknown_variant_text(std::string_view name, std::span<const std::string_view> names);

}  // namespace harventa::core
