/*
 * Turns members of a parsed JSON object into checked values, or into an issue that carries a code,
 * a JSON pointer and a message. The typed rules are layered: find_member locates a key,
 * require_member turns absence into an issue, require_string and its siblings check the JSON type,
 * and the rules for identifiers, references, links, text and timestamps add a content check on
 * top. The first failure ends a rule, so a result holds one issue at most. String and array
 * results point into the Json they came from, which must therefore outlive them and stay
 * unmodified. No state is kept between calls.
 */
#include "field_rules.hpp"

#include <algorithm>
#include <cmath>

#include "ascii.hpp"
#include "harventa/core/link_rules.hpp"
#include "harventa/core/manifest/identifier.hpp"
#include "unicode_text.hpp"

namespace harventa::core {
namespace {

constexpr std::size_t kMaxIdentifierBytes = 64;
constexpr std::size_t kMaxReferenceChars = 512;
constexpr std::uint64_t kSupportedSchemaVersion = 1;

// Requiring a letter or digit in front is what rejects "." and "..", although dots are accepted
// later in a segment. A name such as ".hidden" fails for the same reason.
bool is_reference_segment(std::string_view segment) {
  // The empty test has to come first, because front() on an empty view is undefined.
  if (segment.empty() || !ascii::is_alnum(segment.front())) return false;
  return std::all_of(segment.begin(), segment.end(),
                     [](char c) { return ascii::is_alnum(c) || c == '.' || c == '_' || c == '-'; });
}

// Walks the text one '/' at a time and needs every piece to pass is_reference_segment. "demo//x"
// yields "demo", then an empty piece, and fails. "/demo" fails at once because the piece before
// its first slash is empty.
bool is_safe_reference(std::string_view text) {
  while (true) {
    std::size_t slash = text.find('/');
    // When no slash is left, slash is npos and substr returns the whole remainder, so the last
    // segment is checked before the loop returns true.
    if (!is_reference_segment(text.substr(0, slash))) return false;
    if (slash == std::string_view::npos) return true;
    // For "demo/" this leaves an empty view. The next round then tests an empty segment and
    // rejects the trailing slash.
    text.remove_prefix(slash + 1);
  }
}

}  // namespace

// The limit counts bytes, which equals characters for any accepted text because only ASCII
// lowercase letters, digits and hyphens pass. Consecutive inner hyphens are allowed, so "a--b" is
// valid.
bool is_valid_identifier(std::string_view text) {
  if (text.empty() || text.size() > kMaxIdentifierBytes) return false;
  // Keeps hyphens away from both ends. For a single character, front and back are the same byte,
  // so "a" passes and "-" does not.
  if (!ascii::is_lower_alnum(text.front()) || !ascii::is_lower_alnum(text.back())) return false;
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return ascii::is_lower_alnum(c) || c == '-'; });
}

namespace manifest_rules {

// ManifestIssue is filled by position as pointer, message, code, which differs from this
// function's parameter order. Reordering the struct's members would require a change here.
ManifestIssue issue(ManifestIssueCode code, std::string pointer, std::string message) {
  return ManifestIssue{std::move(pointer), std::move(message), code};
}

ManifestIssue invalid_value(std::string pointer, std::string message) {
  return issue(ManifestIssueCode::invalid_value, std::move(pointer), std::move(message));
}

// Carries a text check's message over unchanged and maps its code. Markup and link problems keep a
// code of their own, and any other text problem is reported as invalid_value.
ManifestIssue text_issue(std::string pointer, TextIssue text) {
  ManifestIssueCode code = ManifestIssueCode::invalid_value;
  if (text.code == TextIssueCode::unsafe_markup) code = ManifestIssueCode::unsafe_markup;
  if (text.code == TextIssueCode::disallowed_link) code = ManifestIssueCode::disallowed_link;
  return issue(code, std::move(pointer), std::move(text.message));
}

ManifestIssue version_issue(std::string pointer, const VersionError& error) {
  return invalid_value(std::move(pointer), describe_version_error(error));
}

ManifestIssue not_unique(std::string pointer) {
  return invalid_value(std::move(pointer), "items must be unique");
}

std::string compact_json(const Json& value) { return write_json(value); }

// Scans the members in sequence, so a lookup costs time proportional to the object's size. The
// argument must already be known to be an object, since get_ref throws a type error otherwise. The
// returned pointer refers to the element inside the object, and a member set to null yields a
// non-null pointer to a null value.
const Json* find_member(const Json& object, std::string_view key) {
  for (const auto& [name, value] : object.get_ref<const Json::object_t&>()) {
    if (name == key) return &value;
  }
  return nullptr;
}

// Lets one number be written in several ways: 100, 100.0 and 1e2 all give 100. The 2^53-1 limit
// applies to the float branch alone. Numbers written as integers may use the full unsigned 64-bit
// range, and callers narrow it with their own maximum.
std::optional<std::uint64_t> integer_value(const Json& value) {
  // Has to precede the is_number_integer test, which is also true for unsigned values. Reading
  // 18446744073709551615 as a signed 64-bit number would turn it negative and lose it.
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  if (value.is_number_integer()) {
    auto number = value.get<std::int64_t>();
    if (number < 0) return std::nullopt;
    return static_cast<std::uint64_t>(number);
  }
  if (value.is_number_float()) {
    double number = value.get<double>();
    // Infinity equals its own truncation, so the fraction test alone would let it through;
    // isfinite stops it.
    if (!std::isfinite(number) || std::trunc(number) != number) return std::nullopt;
    // The range test must come before the cast, because converting a double that doesn't fit the
    // integer type is undefined. -0.0 isn't less than 0, so it passes and becomes 0.
    if (number < 0 || number > static_cast<double>(kMaxSafeInteger)) return std::nullopt;
    return static_cast<std::uint64_t>(number);
  }
  return std::nullopt;
}

// Accepts any spelling of the number one that integer_value understands, such as 1.0. An absent
// version is reported as a missing field, while a present but unusable one gets
// unsupported_schema_version.
ManifestCheck check_schema_version(const Json& document) {
  if (!document.is_object()) {
    return std::unexpected(invalid_value("", "the manifest must be a JSON object"));
  }
  const Json* version = find_member(document, "schema_version");
  if (!version) return std::unexpected(missing_field("", "schema_version"));
  // An empty optional never equals a number, so strings, null, arrays and 1.5 all fall through to
  // the unsupported message, which quotes the value as JSON.
  if (integer_value(*version) == kSupportedSchemaVersion) return {};
  return std::unexpected(issue(ManifestIssueCode::unsupported_schema_version, "/schema_version",
                               "unsupported schema_version " + compact_json(*version) +
                                   "; this build understands " +
                                   std::to_string(kSupportedSchemaVersion)));
}

// The pointer names the place where the member would be, not the object that lacks it.
ManifestIssue missing_field(std::string_view pointer, std::string_view key) {
  return issue(ManifestIssueCode::missing_field, child_pointer(pointer, key),
               "missing required field \"" + std::string(key) + "\"");
}

// Checks the shape of an object in a fixed order: its type, then the required keys, then unknown
// keys. Member values aren't looked at, so a required key set to null passes here and is left to
// the typed rules.
ManifestCheck require_object(const Json& value, std::string_view pointer, Keys allowed,
                             Keys required) {
  if (!value.is_object())
    return std::unexpected(invalid_value(std::string(pointer), "must be an object"));
  // Follows the order of the required list. If several keys are missing, the one listed first is
  // reported, wherever the other members stand in the input.
  for (std::string_view key : required) {
    if (!find_member(value, key)) return std::unexpected(missing_field(pointer, key));
  }
  const std::string* first_unknown = nullptr;
  for (const auto& [name, member] : value.get_ref<const Json::object_t&>()) {
    if (std::find(allowed.begin(), allowed.end(), name) != allowed.end()) continue;
    // Keeps the smallest unknown name in byte order, so the reported issue doesn't depend on the
    // order in which the object iterates. With "zeta" and "alpha" both unknown, "alpha" is
    // reported.
    if (!first_unknown || name < *first_unknown) first_unknown = &name;
  }
  if (first_unknown) {
    return std::unexpected(issue(ManifestIssueCode::unknown_field,
                                 child_pointer(pointer, *first_unknown),
                                 "unknown field \"" + *first_unknown + "\""));
  }
  return {};
}

ManifestResult<const Json*> require_member(const Json& object, std::string_view pointer,
                                           std::string_view key) {
  const Json* value = find_member(object, key);
  if (!value) return std::unexpected(missing_field(pointer, key));
  return value;
}

// The view refers to the string stored in the Json value, so nothing is copied. It dangles once
// that value is destroyed or changed.
ManifestResult<std::string_view> require_string(const Json& object, std::string_view pointer,
                                                std::string_view key) {
  MANIFEST_TRY(value, require_member(object, pointer, key));
  if (!value->is_string()) {
    return std::unexpected(invalid_value(child_pointer(pointer, key), "must be a string"));
  }
  return std::string_view(value->get_ref<const std::string&>());
}

ManifestResult<bool> require_bool(const Json& object, std::string_view pointer,
                                  std::string_view key) {
  MANIFEST_TRY(value, require_member(object, pointer, key));
  if (!value->is_boolean()) {
    return std::unexpected(invalid_value(child_pointer(pointer, key), "must be a boolean"));
  }
  return value->get<bool>();
}

// Both bounds are inclusive. A wrong type, a fraction, a negative number and a value out of range
// share one message that states the range.
ManifestResult<std::uint64_t> require_integer(const Json& object, std::string_view pointer,
                                              std::string_view key, std::uint64_t min,
                                              std::uint64_t max) {
  MANIFEST_TRY(value, require_member(object, pointer, key));
  auto number = integer_value(*value);
  // The empty case is tested first, because the two comparisons dereference the optional.
  if (!number || *number < min || *number > max) {
    return std::unexpected(invalid_value(
        child_pointer(pointer, key),
        "must be an integer between " + std::to_string(min) + " and " + std::to_string(max)));
  }
  return *number;
}

// Checks the item count, bounds included, but not the items themselves. The span covers the Json
// array's own storage.
ManifestResult<std::span<const Json>> require_array(const Json& object, std::string_view pointer,
                                                    std::string_view key, std::size_t min,
                                                    std::size_t max) {
  MANIFEST_TRY(value, require_member(object, pointer, key));
  if (!value->is_array()) {
    return std::unexpected(invalid_value(child_pointer(pointer, key), "must be an array"));
  }
  const auto& items = value->get_ref<const Json::array_t&>();
  if (items.size() < min || items.size() > max) {
    return std::unexpected(invalid_value(
        child_pointer(pointer, key),
        "must contain between " + std::to_string(min) + " and " + std::to_string(max) + " items"));
  }
  return std::span<const Json>(items);
}

ManifestResult<std::string_view> require_identifier(const Json& object, std::string_view pointer,
                                                    std::string_view key) {
  MANIFEST_TRY(text, require_string(object, pointer, key));
  if (!is_valid_identifier(text)) {
    return std::unexpected(invalid_value(
        child_pointer(pointer, key),
        std::string(key) + " must be 1-64 lowercase letters, digits or inner hyphens"));
  }
  return text;
}

// The length is counted in characters and checked before the segments. 300 two-byte letters pass
// the length test although they take 600 bytes, and then fail as an unsafe reference because they
// aren't ASCII.
ManifestResult<std::string_view> require_reference(const Json& object, std::string_view pointer,
                                                   std::string_view key) {
  MANIFEST_TRY(text, require_string(object, pointer, key));
  std::size_t length = count_scalar_values(text);
  if (length < 1 || length > kMaxReferenceChars) {
    return std::unexpected(invalid_value(
        child_pointer(pointer, key),
        std::string(key) + " must be 1-" + std::to_string(kMaxReferenceChars) + " characters"));
  }
  if (!is_safe_reference(text)) {
    return std::unexpected(issue(ManifestIssueCode::unsafe_reference, child_pointer(pointer, key),
                                 std::string(key) +
                                     " must be relative '/'-separated segments of [A-Za-z0-9._-] "
                                     "starting with a letter or digit"));
  }
  return text;
}

// The rule for hosts lives in is_allowlisted_link. A refusal gets the disallowed_link code,
// whereas a value that isn't a string is still invalid_value.
ManifestResult<std::string_view> require_allowlisted_url(const Json& object,
                                                         std::string_view pointer,
                                                         std::string_view key) {
  MANIFEST_TRY(text, require_string(object, pointer, key));
  if (!is_allowlisted_link(text)) {
    return std::unexpected(issue(ManifestIssueCode::disallowed_link, child_pointer(pointer, key),
                                 "must be an https URL on an allowlisted host"));
  }
  return text;
}

ManifestResult<std::string_view> require_plain_text(const Json& object, std::string_view pointer,
                                                    std::string_view key, std::size_t max_chars) {
  MANIFEST_TRY(text, require_string(object, pointer, key));
  // A non-empty result means a problem was found. Its message is moved into the issue, with the
  // code chosen by text_issue.
  if (auto problem = check_rich_text(text, max_chars, false)) {
    return std::unexpected(text_issue(child_pointer(pointer, key), std::move(*problem)));
  }
  return text;
}

ManifestResult<std::string_view> require_rich_text(const Json& object, std::string_view pointer,
                                                   std::string_view key, std::size_t max_chars) {
  MANIFEST_TRY(text, require_string(object, pointer, key));
  if (auto problem = check_link(text, max_chars)) {
    return std::unexpected(text_issue(child_pointer(pointer, key), std::move(*problem)));
  }
  return text;
}

ManifestResult<std::optional<std::string_view>> optional_rich_text(const Json& object,
                                                                   std::string_view pointer,
                                                                   std::string_view key,
                                                                   std::size_t max_chars) {
  // Only an absent key counts as "not given" and yields a success that holds none. A key present
  // with the value null goes on to require_string and fails with "must be a string".
  if (!find_member(object, key)) return std::nullopt;
  MANIFEST_TRY(text, require_rich_text(object, pointer, key, max_chars));
  return text;
}

ManifestResult<UtcTimestamp> require_timestamp(const Json& object, std::string_view pointer,
                                               std::string_view key) {
  MANIFEST_TRY(text, require_string(object, pointer, key));
  auto timestamp = parse_rfc3339_utc(text);
  if (!timestamp) {
    return std::unexpected(
        invalid_value(child_pointer(pointer, key),
                      std::string(key) + " must be an RFC 3339 UTC timestamp ending in Z"));
  }
  return std::move(*timestamp);
}

// Treats absence as optional_rich_text does: a missing key is fine, but an explicit null or
// malformed timestamp is an issue.
ManifestResult<std::optional<UtcTimestamp>> optional_timestamp(const Json& object,
                                                               std::string_view pointer,
                                                               std::string_view key) {
  if (!find_member(object, key)) return std::nullopt;
  MANIFEST_TRY(timestamp, require_timestamp(object, pointer, key));
  return timestamp;
}

// Matching is exact and case-sensitive. The position in names is returned so that the template in
// the header can cast it to an enum type.
ManifestResult<std::size_t> require_enum_index(const Json& object, std::string_view pointer,
                                               std::string_view key,
                                               std::span<const std::string_view> names) {
  MANIFEST_TRY(value, require_member(object, pointer, key));
  // Values that aren't strings skip the search and reach the same error as unknown names. The
  // message quotes them as JSON, for example: unsupported num 7.5.
  if (value->is_string()) {
    const auto& text = value->get_ref<const std::string&>();
    auto found = std::find(names.begin(), names.end(), text);
    if (found != names.end()) return static_cast<std::size_t>(found - names.begin());
  }
  return std::unexpected(invalid_value(
      child_pointer(pointer, key), "unsupported " + std::string(key) + " " + compact_json(*value)));
}

}  // namespace manifest_rules
}  // namespace harventa::core
