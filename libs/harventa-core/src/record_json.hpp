/*
 * Turns enumerations, texts, optionals and vectors into JSON values. Enumerations become their
 * name strings, and records go through the to_json of their own type, looked up where the template
 * is used.
 */
#pragma once

// Shared pieces of the record writers.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "harventa/core/enum_names.hpp"
#include "harventa/core/json.hpp"

namespace harventa::core::record_json {

template <NamedEnum E>
Json name(E value) {
  return Json(std::string(enum_name(value)));
}

template <NamedEnum E>
Json names(const std::vector<E>& values) {
  // Starting from an array keeps an empty vector as [], where a default Json would be null.
  Json out = Json::array();
  for (E value : values) out.push_back(name(value));
  return out;
}

inline Json strings(const std::vector<std::string>& texts) {
  Json out = Json::array();
  for (const std::string& text : texts) out.push_back(text);
  return out;
}

// Records (through their to_json) or texts; absent is null.
template <class T>
Json optional(const std::optional<T>& value) {
  if (!value) return nullptr;
  // Branches that do not fit T are discarded, so only the remaining types need a to_json.
  if constexpr (std::is_same_v<T, std::string>) {
    return Json(*value);
  } else if constexpr (NamedEnum<T>) {
    return name(*value);
  } else if constexpr (std::is_arithmetic_v<T>) {
    return Json(*value);
  } else {
    return to_json(*value);
  }
}

template <class T>
Json records(const std::vector<T>& values) {
  Json out = Json::array();
  for (const T& value : values) out.push_back(to_json(value));
  return out;
}

}  // namespace harventa::core::record_json
