#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "harventa/core/catalog_enums.hpp"
#include "harventa/core/hash.hpp"
#include "harventa/core/json.hpp"
#include "harventa/core/manifest/manifest_enums.hpp"
#include "harventa/core/manifest/manifest_issue.hpp"
#include "harventa/core/version.hpp"

namespace harventa::core {

// One downloadable build of a release.
struct ReleaseArtifact {
  Os os = Os::windows;
  Arch arch = Arch::x64;  // universal only for macos
  PackageFormat format = PackageFormat::zip;
  InstallMethod install_method = InstallMethod::approved_installer_adapter;
  std::uint64_t size_bytes = 0;
  Sha256Digest sha256;
  std::string download_reference;
  std::optional<OsVersion> min_os;

  bool operator==(const ReleaseArtifact&) const = default;
};

struct ReleaseManifest {
  std::uint64_t schema_version = 1;
  std::string product_id;
  SemanticVersion version;
  Channel channel = Channel::stable;
  std::string published_at;          // RFC 3339 UTC text as written
  std::optional<std::string> notes;  // rich-text source
  std::vector<ReleaseArtifact> artifacts;

  bool operator==(const ReleaseManifest&) const = default;
};

ManifestResult<ReleaseManifest> parse_release_manifest(const Json& document);

// One element of `artifacts`, at `pointer` (/artifacts/N).
ManifestResult<ReleaseArtifact> parse_release_artifact(const Json& value, std::string_view pointer);

// The document's `channel`: "stable" or "beta".
ManifestResult<Channel> read_release_channel(const Json& document);

}  // namespace harventa::core
