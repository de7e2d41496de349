/*
 * Turns a parsed JSON release document into a ReleaseManifest, or into the one issue that stopped
 * the read. The checks run in a fixed order, schema version, then the set of keys, then the
 * members one after another, and the first failure returns at once. Several readers in the unnamed
 * namespace dereference the result of find_member untested, so they rely on require_object having
 * passed with the required keys first. Issues carry a JSON pointer, which for an artifact is built
 * from the pointer its caller hands down.
 */
#include "harventa/core/manifest/release_manifest.hpp"

#include <array>

#include "field_rules.hpp"
#include "harventa/core/manifest/identifier.hpp"
#include "harventa/core/time.hpp"

namespace harventa::core {
namespace {

using namespace manifest_rules;

// Differs from kRequiredKeys by notes alone, so notes is the one top-level member that may be
// absent. The array size is written by hand: a count left too high would add an empty key.
constexpr std::array<std::string_view, 7> kAllowedKeys = {
    "schema_version", "product_id", "version", "channel", "published_at", "notes", "artifacts"};
constexpr std::array<std::string_view, 6> kRequiredKeys = {
    "schema_version", "product_id", "version", "channel", "published_at", "artifacts"};
// min_os is the only name not repeated in kRequiredArtifactKeys. A new artifact member has to be
// listed here too, or the key check rejects documents that carry it.
constexpr std::array<std::string_view, 8> kArtifactKeys = {
    "os",    "arch", "format", "install_method", "size_bytes", "sha256", "download_reference",
    "min_os"};
constexpr std::array<std::string_view, 7> kRequiredArtifactKeys = {
    "os", "arch", "format", "install_method", "size_bytes", "sha256", "download_reference"};

constexpr std::size_t kMaxNotesChars = 5000;
// Inclusive: 64 artifacts pass, 65 fail. The error text in read_artifacts is built from the same
// constant.
constexpr std::size_t kMaxArtifacts = 64;

// The key must be present. The value reaches enum_value as raw JSON, so a wrong type and an
// unknown name end in the same issue: the string x86 and the number 3 are both called unsupported.
template <NamedEnum E>
ManifestResult<E> read_artifact_enum(const Json& artifact, std::string_view pointer,
                                     std::string_view key) {
  const Json& value = *find_member(artifact, key);
  if (auto found = enum_value<E>(value)) return *found;
  return std::unexpected(invalid_value(
      child_pointer(pointer, key), "unsupported " + std::string(key) + " " + compact_json(value)));
}

// Kept apart from read_artifact_enum for its own issue code, which lets a caller tell an unknown
// method from a plain invalid_value. A null counts as an unknown method, not as a missing field.
ManifestResult<InstallMethod> read_install_method(const Json& artifact, std::string_view pointer) {
  const Json& value = *find_member(artifact, "install_method");
  if (auto found = enum_value<InstallMethod>(value)) return *found;
  return std::unexpected(issue(ManifestIssueCode::unknown_install_method,
                               child_pointer(pointer, "install_method"),
                               "unknown install_method " + compact_json(value) +
                                   "; only methods implemented in the client are allowed"));
}

// A value that is not a string fails in require_string with that function's message; the digest
// message is left for strings of the wrong length or alphabet.
ManifestResult<Sha256Digest> read_sha256(const Json& object, std::string_view pointer) {
  MANIFEST_TRY(text, require_string(object, pointer, "sha256"));
  auto digest = parse_sha256_hex(text);
  if (!digest) {
    return std::unexpected(invalid_value(child_pointer(pointer, "sha256"),
                                         "sha256 must be 64 lowercase hexadecimal characters"));
  }
  return *digest;
}

// An absent member is a success with an empty optional. A present one must parse: the number 11,
// the string 11.x and null all leave version empty and share the one error below.
ManifestResult<std::optional<OsVersion>> read_min_os(const Json& artifact,
                                                     std::string_view pointer) {
  const Json* value = find_member(artifact, "min_os");
  if (!value) return std::nullopt;
  std::optional<OsVersion> version;
  if (value->is_string()) version = parse_dotted_version(value->get_ref<const std::string&>());
  if (!version) {
    return std::unexpected(invalid_value(child_pointer(pointer, "min_os"),
                                         "min_os must be 1-4 dot-separated numbers"));
  }
  return version;
}

ManifestResult<std::vector<ReleaseArtifact>> read_artifacts(const Json& document) {
  const Json& value = *find_member(document, "artifacts");
  if (!value.is_array()) return std::unexpected(invalid_value("/artifacts", "must be an array"));
  const auto& items = value.get_ref<const Json::array_t&>();
  // Tested before any artifact is parsed, so an oversized list costs no parsing and the reserve
  // below stays bounded.
  if (items.empty() || items.size() > kMaxArtifacts) {
    return std::unexpected(invalid_value(
        "/artifacts",
        "must contain between 1 and " + std::to_string(kMaxArtifacts) + " artifacts"));
  }
  std::vector<ReleaseArtifact> artifacts;
  artifacts.reserve(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    // The index becomes part of the pointer, as in /artifacts/1, and a failure leaves the
    // function, so a partly filled list is never returned.
    MANIFEST_TRY(artifact, parse_release_artifact(items[i], element_pointer("/artifacts", i)));
    artifacts.push_back(std::move(artifact));
  }
  return artifacts;
}

}  // namespace

// Looks the member up with require_member, so unlike the artifact readers it does not need
// require_object to have run on the document.
ManifestResult<Channel> read_release_channel(const Json& document) {
  MANIFEST_TRY(value, require_member(document, "", "channel"));
  if (auto channel = enum_value<Channel>(*value)) return *channel;
  return std::unexpected(invalid_value("/channel", "unsupported channel " + compact_json(*value)));
}

ManifestResult<ReleaseArtifact> parse_release_artifact(const Json& value,
                                                       std::string_view pointer) {
  // Has to stay first, because the enum and install method readers below dereference their members
  // unchecked.
  MANIFEST_CHECK(require_object(value, pointer, kArtifactKeys, kRequiredArtifactKeys));
  MANIFEST_TRY(os, read_artifact_enum<Os>(value, pointer, "os"));
  MANIFEST_TRY(arch, read_artifact_enum<Arch>(value, pointer, "arch"));
  MANIFEST_TRY(format, read_artifact_enum<PackageFormat>(value, pointer, "format"));
  MANIFEST_TRY(install_method, read_install_method(value, pointer));
  MANIFEST_TRY(size_bytes, require_integer(value, pointer, "size_bytes", 1, kMaxSafeInteger));
  MANIFEST_TRY(sha256, read_sha256(value, pointer));
  MANIFEST_TRY(download_reference, require_reference(value, pointer, "download_reference"));
  MANIFEST_TRY(min_os, read_min_os(value, pointer));
  // A rule across two members, so both must have been read. The issue points at os although arch
  // triggers it; the reverse is free, and macos goes with other architectures too.
  if (arch == Arch::universal && os != Os::macos) {
    return std::unexpected(
        invalid_value(child_pointer(pointer, "os"), R"(arch "universal" requires os "macos")"));
  }
  // Initialised by position, so the order here must follow the member order of ReleaseArtifact.
  return ReleaseArtifact{os,
                         arch,
                         format,
                         install_method,
                         size_bytes,
                         sha256,
                         std::string(download_reference),
                         std::move(min_os)};
}

ManifestResult<ReleaseManifest> parse_release_manifest(const Json& document) {
  // Runs before the key check, so a document that fails both is reported for its schema version
  // and not for its keys.
  MANIFEST_CHECK(check_schema_version(document));
  MANIFEST_CHECK(require_object(document, "", kAllowedKeys, kRequiredKeys));
  MANIFEST_TRY(product_id, require_string(document, "", "product_id"));
  if (!is_valid_identifier(product_id)) {
    return std::unexpected(invalid_value(
        "/product_id", "product_id must be 1-64 lowercase letters, digits or inner hyphens"));
  }
  MANIFEST_TRY(version_text, require_string(document, "", "version"));
  // A prerelease such as 1.2.3-beta.1 parses whatever the channel is; version and channel are not
  // compared with each other.
  auto version = parse_strict_semver(version_text);
  if (!version) return std::unexpected(version_issue("/version", version.error()));
  MANIFEST_TRY(channel, read_release_channel(document));
  MANIFEST_TRY(published_at, require_string(document, "", "published_at"));
  // Only checked, not converted: the manifest keeps the timestamp as the text that was given.
  if (!is_rfc3339_utc_text(published_at)) {
    return std::unexpected(invalid_value(
        "/published_at", "published_at must be an RFC 3339 UTC timestamp ending in Z"));
  }
  MANIFEST_TRY(notes, optional_rich_text(document, "", "notes", kMaxNotesChars));
  MANIFEST_TRY(artifacts, read_artifacts(document));

  // The explicit std::string copies give the manifest text of its own, independent of the
  // document. Absent notes stay an empty optional, distinct from an empty string.
  return ReleaseManifest{
      .schema_version = 1,
      .product_id = std::string(product_id),
      .version = std::move(*version),
      .channel = channel,
      .published_at = std::string(published_at),
      .notes = notes ? std::optional<std::string>(*notes) : std::nullopt,
      .artifacts = std::move(artifacts),
  };
}

}  // namespace harventa::core
