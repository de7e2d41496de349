#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "harventa/core/catalog_enums.hpp"
#include "harventa/core/hash.hpp"
#include "harventa/core/json.hpp"
#include "harventa/core/manifest/manifest_enums.hpp"
#include "harventa/core/manifest/manifest_issue.hpp"
#include "harventa/core/version.hpp"

namespace harventa::core {

// The installer of one launcher update for one platform.
struct UpdaterPlatform {
  std::string url;        // any https URL of printable ASCII
  std::string signature;  // base64 text, not decoded
  Sha256Digest sha256;
  std::uint64_t size_bytes = 0;

  bool operator==(const UpdaterPlatform&) const = default;
};

struct LauncherManifest {
  std::uint64_t schema_version = 1;
  SemanticVersion version;
  Channel channel = Channel::stable;
  std::string pub_date;              // RFC 3339 UTC text as written
  std::optional<std::string> notes;  // rich-text source
  std::optional<SemanticVersion> minimum_supported_version;
  std::optional<std::uint8_t> rollout_percent;                       // 0 to 100
  std::vector<std::pair<UpdaterTarget, UpdaterPlatform>> platforms;  // in UpdaterTarget order

  bool operator==(const LauncherManifest&) const = default;
};

ManifestResult<LauncherManifest> parse_launcher_manifest(const Json& document);

// One entry of `platforms`, at `pointer` (/platforms/TARGET).
ManifestResult<UpdaterPlatform> parse_updater_platform(const Json& value, std::string_view pointer);

// The first key of the platforms object, in byte order, that names no target.
std::optional<std::string> find_unknown_updater_target(const Json& platforms);

}  // namespace harventa::core
