/*
 * Writes JSON values as compact or indented text and reads messages through the strict reader.
 */
#include "harventa/core/json.hpp"

#include <nlohmann/json.hpp>

namespace harventa::core {

std::string write_json(const Json& value) {
  // An indent of -1 keeps everything on one line; invalid UTF-8 is replaced with U+FFFD, where the
  // default handler would throw.
  return value.dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace);
}

std::string write_json_pretty(const Json& value) {
  return value.dump(2, ' ', false, nlohmann::detail::error_handler_t::replace);
}

std::string describe_json_error(const JsonError& error) { return error.text; }

std::expected<Json, JsonError> read_json_message(std::string_view text) {
  return read_json_strict(text, [](int, std::string_view) { return true; });
}

}  // namespace harventa::core
