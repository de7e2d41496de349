/*
 * Reads a launcher manifest from parsed JSON into a struct that owns its data.
 * parse_launcher_manifest checks the schema version, then the set of keys, then the members one by
 * one, and returns the first issue it meets. The platforms object is read last: unknown targets
 * are refused, then each known target present goes through parse_updater_platform. Several helpers
 * dereference a looked-up member without a test, which holds only because the required keys were
 * checked earlier.
 */
#include "harventa/core/manifest/launcher_manifest.hpp"

#include <algorithm>
#include <array>

#include "ascii.hpp"
#include "field_rules.hpp"
#include "harventa/core/time.hpp"
#include "unicode_text.hpp"

namespace harventa::core {
namespace {

using namespace manifest_rules;

// The two lists work together in require_object. A key that is allowed but not required here is
// optional: notes, minimum_supported_version and rollout_percent.
constexpr std::array<std::string_view, 8> kAllowedKeys = {
    "schema_version",  "version",  "channel", "pub_date", "notes", "minimum_supported_version",
    "rollout_percent", "platforms"};
constexpr std::array<std::string_view, 5> kRequiredKeys = {"schema_version", "version", "channel",
                                                           "pub_date", "platforms"};
constexpr std::array<std::string_view, 4> kPlatformKeys = {"url", "signature", "sha256",
                                                           "size_bytes"};

constexpr std::size_t kMaxNotesChars = 20000;
constexpr std::size_t kMaxUrlChars = 2048;
constexpr std::size_t kMaxSignatureChars = 4096;
constexpr std::uint64_t kMaxRolloutPercent = 100;

// The scheme must be written in lowercase, and at least one character has to follow it. The length
// limit covers the whole URL, prefix included.
bool is_installer_url(std::string_view url) {
  constexpr std::string_view kPrefix = "https://";
  if (!url.starts_with(kPrefix) || url.size() == kPrefix.size()) return false;
  if (count_scalar_values(url) > kMaxUrlChars) return false;
  // The prefix has already been matched, so just the bytes after it are examined.
  return std::all_of(url.begin() + kPrefix.size(), url.end(), ascii::is_graphic);
}

bool is_base64_text(std::string_view text) {
  if (count_scalar_values(text) > kMaxSignatureChars) return false;
  // Strips at most two '=' signs from the end, so "QQ==" leaves "QQ". With three, one '=' remains
  // and fails the character test below.
  for (int padding = 0; padding < 2 && text.ends_with('='); ++padding) text.remove_suffix(1);
  // Rejects an empty text as well as one made of padding alone, such as "==".
  if (text.empty()) return false;
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return ascii::is_alnum(c) || c == '+' || c == '/'; });
}

// Serves both version members of the root object, hence the empty parent pointer. A text that
// doesn't parse is reported with the parser's own description of the error.
ManifestResult<SemanticVersion> read_version(const Json& document, std::string_view key) {
  MANIFEST_TRY(text, require_string(document, "", key));
  auto version = parse_strict_semver(text);
  if (!version) return std::unexpected(version_issue(child_pointer("", key), version.error()));
  return std::move(*version);
}

ManifestResult<Channel> read_channel(const Json& document) {
  // The dereference depends on "channel" being a required key that require_object has already
  // found. enum_value gives none for unknown names and for non-strings, so both get the same
  // message.
  if (auto channel = enum_value<Channel>(*find_member(document, "channel"))) return *channel;
  return std::unexpected(invalid_value("/channel", "unsupported channel"));
}

ManifestResult<std::vector<std::pair<UpdaterTarget, UpdaterPlatform>>> read_platforms(
    const Json& document) {
  const Json& value = *find_member(document, "platforms");
  if (!value.is_object()) return std::unexpected(invalid_value("/platforms", "must be an object"));
  if (value.empty()) {
    return std::unexpected(invalid_value("/platforms", "at least one platform is required"));
  }
  // Runs before any entry is parsed, so an unknown target is reported even when a known one is
  // malformed. It also needs the object check above, because it reads the value as an object.
  if (auto unknown = find_unknown_updater_target(value)) {
    return std::unexpected(issue(ManifestIssueCode::unknown_field,
                                 child_pointer("/platforms", *unknown),
                                 "unknown updater platform \"" + *unknown + "\""));
  }
  std::vector<std::pair<UpdaterTarget, UpdaterPlatform>> platforms;
  const auto& targets = kEnumNames<UpdaterTarget>;
  // Walks the known names and not the input, so the result follows the enum's order whatever order
  // the document uses. Targets without an entry are skipped.
  for (std::size_t i = 0; i < targets.size(); ++i) {
    const Json* entry = find_member(value, targets[i]);
    if (!entry) continue;
    MANIFEST_TRY(platform, parse_updater_platform(*entry, child_pointer("/platforms", targets[i])));
    // The cast relies on the name at position i belonging to the enumerator with value i.
    platforms.emplace_back(static_cast<UpdaterTarget>(i), std::move(platform));
  }
  return platforms;
}

}  // namespace

// The argument must be a JSON object. The smallest unknown key in byte order is chosen, which
// keeps the report independent of iteration order, and it is returned as a copy that doesn't
// depend on the input's lifetime.
std::optional<std::string> find_unknown_updater_target(const Json& platforms) {
  const std::string* first = nullptr;
  for (const auto& [key, entry] : platforms.get_ref<const Json::object_t&>()) {
    if (enum_from_name<UpdaterTarget>(key)) continue;
    if (!first || key < *first) first = &key;
  }
  if (!first) return std::nullopt;
  return *first;
}

ManifestResult<UpdaterPlatform> parse_updater_platform(const Json& value,
                                                       std::string_view pointer) {
  // The same list serves as allowed and required, so an entry must have exactly these four keys.
  MANIFEST_CHECK(require_object(value, pointer, kPlatformKeys, kPlatformKeys));
  MANIFEST_TRY(url, require_string(value, pointer, "url"));
  if (!is_installer_url(url)) {
    return std::unexpected(
        invalid_value(child_pointer(pointer, "url"),
                      "url must be an https:// URL of printable ASCII characters"));
  }
  MANIFEST_TRY(signature, require_string(value, pointer, "signature"));
  if (!is_base64_text(signature)) {
    return std::unexpected(
        invalid_value(child_pointer(pointer, "signature"), "signature must be base64"));
  }
  MANIFEST_TRY(sha256_text, require_string(value, pointer, "sha256"));
  auto sha256 = parse_sha256_hex(sha256_text);
  if (!sha256) {
    return std::unexpected(invalid_value(child_pointer(pointer, "sha256"),
                                         "sha256 must be 64 lowercase hexadecimal characters"));
  }
  // A size of 0 is refused. The upper limit also holds for integers, which integer_value alone
  // wouldn't cap there.
  MANIFEST_TRY(size_bytes, require_integer(value, pointer, "size_bytes", 1, kMaxSafeInteger));
  // url and signature are views into the JSON input, so they are copied here to let the result
  // outlive it.
  return UpdaterPlatform{std::string(url), std::string(signature), *sha256, size_bytes};
}

ManifestResult<LauncherManifest> parse_launcher_manifest(const Json& document) {
  // Must come first. A document with another schema version may have other keys, and it should be
  // reported as unsupported and not as having an unknown field.
  MANIFEST_CHECK(check_schema_version(document));
  MANIFEST_CHECK(require_object(document, "", kAllowedKeys, kRequiredKeys));
  MANIFEST_TRY(version, read_version(document, "version"));
  MANIFEST_TRY(channel, read_channel(document));
  MANIFEST_TRY(pub_date, require_string(document, "", "pub_date"));
  // The timestamp is checked but kept as text, so the manifest retains the exact spelling it was
  // given.
  if (!is_rfc3339_utc_text(pub_date)) {
    return std::unexpected(
        invalid_value("/pub_date", "pub_date must be an RFC 3339 UTC timestamp ending in Z"));
  }
  MANIFEST_TRY(notes, optional_rich_text(document, "", "notes", kMaxNotesChars));
  std::optional<SemanticVersion> minimum_supported_version;
  // Absence leaves the optional empty. A present value has to be a valid version, so null is an
  // issue.
  if (find_member(document, "minimum_supported_version")) {
    MANIFEST_TRY(minimum, read_version(document, "minimum_supported_version"));
    minimum_supported_version = std::move(minimum);
  }
  std::optional<std::uint8_t> rollout_percent;
  if (find_member(document, "rollout_percent")) {
    MANIFEST_TRY(percent, require_integer(document, "", "rollout_percent", 0, kMaxRolloutPercent));
    // The value is at most 100 at this point, so narrowing it to 8 bits loses nothing. An absent
    // percentage stays distinct from an explicit 0.
    rollout_percent = static_cast<std::uint8_t>(percent);
  }
  MANIFEST_TRY(platforms, read_platforms(document));

  // Built after the last check, so no partly filled manifest is ever returned. The views for
  // pub_date and notes become owned strings here, and schema_version can be the constant 1 because
  // no other value gets this far.
  return LauncherManifest{
      .schema_version = 1,
      .version = std::move(version),
      .channel = channel,
      .pub_date = std::string(pub_date),
      .notes = notes ? std::optional<std::string>(*notes) : std::nullopt,
      .minimum_supported_version = std::move(minimum_supported_version),
      .rollout_percent = rollout_percent,
      .platforms = std::move(platforms),
  };
}

}  // namespace harventa::core
