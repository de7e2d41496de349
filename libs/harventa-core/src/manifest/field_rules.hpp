/*
 * Declares the field rules and supplies the macros and templates that chain them. A reader
 * normally checks an object's shape first, then pulls out one member after another with
 * MANIFEST_TRY, which leaves the reader at the first issue. Enum members pass through a
 * non-template index lookup and are cast here, so just the thin typed part is instantiated per
 * enum. Views and spans returned by the rules borrow from the Json argument, while issues own
 * their strings and may outlive it.
 */
#pragma once

// Checks shared by the manifest readers. Each rule takes the object, the
// object's JSON pointer and the member's key, and hands back a view of the
// member inside the input or the issue to report.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "harventa/core/enum_names.hpp"
#include "harventa/core/json.hpp"
#include "harventa/core/manifest/manifest_issue.hpp"
#include "harventa/core/rich_text.hpp"
#include "harventa/core/time.hpp"
#include "harventa/core/version.hpp"

// Evaluates a ManifestResult and returns its issue from the enclosing reader,
// or binds its value to `name`.
#define MANIFEST_TRY(name, expression)                                          \
  auto name##_result = (expression);                                            \
  if (!name##_result) return std::unexpected(std::move(name##_result).error()); \
  auto name = std::move(*name##_result)

// For results whose value isn't needed. The do/while wrapper makes it a single statement, so it
// can stand under an unbraced if. MANIFEST_TRY can't, because it expands to several statements and
// declares two variables, name and name_result, in the surrounding scope.
#define MANIFEST_CHECK(expression)                       \
  do {                                                   \
    if (auto check_ = (expression); !check_) {           \
      return std::unexpected(std::move(check_).error()); \
    }                                                    \
  } while (false)

namespace harventa::core::manifest_rules {

using Keys = std::span<const std::string_view>;

// Up to this value a double holds each whole number exactly. Above 2^53 that ends: 2^53 + 1 rounds
// to 2^53, so a float there may no longer be the number that was written. integer_value uses this
// as its upper limit for floats.
inline constexpr std::uint64_t kMaxSafeInteger = 9007199254740991;  // 2^53 - 1

ManifestIssue issue(ManifestIssueCode code, std::string pointer, std::string message);
ManifestIssue invalid_value(std::string pointer, std::string message);
ManifestIssue text_issue(std::string pointer, TextIssue text);
ManifestIssue version_issue(std::string pointer, const VersionError& error);

// The value in compact JSON, as messages quote it.
std::string compact_json(const Json& value);

// The member's value, or null when the key is absent.
const Json* find_member(const Json& object, std::string_view key);

// An unsigned integer, or a float without fraction in 0..2^53-1; "-0" counts
// as 0 like -0.0 does.
std::optional<std::uint64_t> integer_value(const Json& value);

// Run this before other rules on a manifest's root. It confirms that the root is an object, and it
// reports an unsupported version before any key is judged by the current key list.
ManifestCheck check_schema_version(const Json& document);
// Keys in required should also appear in allowed. A key listed in required alone would be demanded
// when absent and rejected as unknown when present.
ManifestCheck require_object(const Json& value, std::string_view pointer, Keys allowed,
                             Keys required);

// Builds an issue but checks nothing; the caller has already found the key absent.
ManifestIssue missing_field(std::string_view pointer, std::string_view key);

// The object argument must be a JSON object, for this rule and for those built on it. Reading
// members of another type throws instead of returning an issue, so call require_object first.
ManifestResult<const Json*> require_member(const Json& object, std::string_view pointer,
                                           std::string_view key);
ManifestResult<std::string_view> require_string(const Json& object, std::string_view pointer,
                                                std::string_view key);
ManifestResult<bool> require_bool(const Json& object, std::string_view pointer,
                                  std::string_view key);
// Floats above kMaxSafeInteger are refused even when max is larger, because integer_value drops
// them before the range is compared.
ManifestResult<std::uint64_t> require_integer(const Json& object, std::string_view pointer,
                                              std::string_view key, std::uint64_t min,
                                              std::uint64_t max);
ManifestResult<std::span<const Json>> require_array(const Json& object, std::string_view pointer,
                                                    std::string_view key, std::size_t min,
                                                    std::size_t max);
ManifestResult<std::string_view> require_identifier(const Json& object, std::string_view pointer,
                                                    std::string_view key);
ManifestResult<std::string_view> require_reference(const Json& object, std::string_view pointer,
                                                   std::string_view key);
ManifestResult<std::string_view> require_allowlisted_url(const Json& object,
                                                         std::string_view pointer,
                                                         std::string_view key);
ManifestResult<std::string_view> require_plain_text(const Json& object, std::string_view pointer,
                                                    std::string_view key, std::size_t max_chars);
ManifestResult<std::string_view> require_rich_text(const Json& object, std::string_view pointer,
                                                   std::string_view key, std::size_t max_chars);
// The outer result tells failure from success, and the inner optional tells an absent member from
// a present one. Test the result before looking at the optional.
ManifestResult<std::optional<std::string_view>> optional_rich_text(const Json& object,
                                                                   std::string_view pointer,
                                                                   std::string_view key,
                                                                   std::size_t max_chars);
ManifestResult<UtcTimestamp> require_timestamp(const Json& object, std::string_view pointer,
                                               std::string_view key);
ManifestResult<std::optional<UtcTimestamp>> optional_timestamp(const Json& object,
                                                               std::string_view pointer,
                                                               std::string_view key);

// Index of the member's value among `names`.
ManifestResult<std::size_t> require_enum_index(const Json& object, std::string_view pointer,
                                               std::string_view key,
                                               std::span<const std::string_view> names);

// The cast relies on the enumerators being numbered from 0 in the same order as kEnumNames<E>.
// Reordering one without the other would silently give wrong values.
template <NamedEnum E>
ManifestResult<E> require_enum(const Json& object, std::string_view pointer, std::string_view key) {
  MANIFEST_TRY(index, require_enum_index(object, pointer, key, kEnumNames<E>));
  return static_cast<E>(index);
}

// The value named by a string among `names`, or none (also for non-strings).
template <NamedEnum E>
std::optional<E> enum_value(const Json& value) {
  // Needed before get_ref, which throws when the value isn't a string. No issue is built here, so
  // the caller words its own.
  if (!value.is_string()) return std::nullopt;
  return enum_from_name<E>(value.get_ref<const std::string&>());
}

ManifestIssue not_unique(std::string pointer);

// Compares each item with those before it, which needs nothing from T but equality. The cost grows
// with the square of the length: 4 items take up to 6 comparisons. The issue points at the array
// as a whole, not at the repeated item.
template <class T>
ManifestCheck ensure_unique(std::span<const T> items, std::string_view pointer) {
  // An empty or one-item span never reaches a comparison and passes.
  for (std::size_t i = 0; i < items.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (items[i] == items[j]) return std::unexpected(not_unique(std::string(pointer)));
    }
  }
  return {};
}

}  // namespace harventa::core::manifest_rules
