#pragma once

#include <expected>
#include <optional>
#include <span>
#include <string_view>
#include <variant>

#include "harventa/core/catalog_enums.hpp"
#include "harventa/core/manifest/release_manifest.hpp"
#include "harventa/core/platform/host.hpp"
#include "harventa/core/version.hpp"

namespace harventa::core {

// Why no build of a release fits this computer, in the order they are tested.
struct BetaOnly {
  friend bool operator==(const BetaOnly&, const BetaOnly&) = default;
};
struct NoBuildForOs {
  Os os = Os::windows;  // the host's
  friend bool operator==(const NoBuildForOs&, const NoBuildForOs&) = default;
};
struct ArchitectureNotSupported {
  HostArch arch = HostArch::x64;  // the host's
  friend bool operator==(const ArchitectureNotSupported&,
                         const ArchitectureNotSupported&) = default;
};
struct OsTooOld {
  OsVersion required;  // the lowest minimum among the builds for this OS and architecture
  friend bool operator==(const OsTooOld&, const OsTooOld&) = default;
};
struct AmbiguousArtifacts {
  friend bool operator==(const AmbiguousArtifacts&, const AmbiguousArtifacts&) = default;
};
using ArtifactError =
    std::variant<BetaOnly, NoBuildForOs, ArchitectureNotSupported, OsTooOld, AmbiguousArtifacts>;

struct ReleaseChoice {
  ReleaseManifest release;
  ReleaseArtifact artifact;  // the one build of `release` that fits
};

// The same choice, pointing into the release list it was made from.
struct BorrowedReleaseChoice {
  const ReleaseManifest* release = nullptr;
  const ReleaseArtifact* artifact = nullptr;
};

// The one build of `release` that fits this computer: fitting_artifact points
// to it, choose_artifact copies it.
std::expected<const ReleaseArtifact*, ArtifactError> fitting_artifact(
    const ReleaseManifest& release, const HostInfo& host, bool beta_allowed);
std::expected<ReleaseArtifact, ArtifactError> choose_artifact(const ReleaseManifest& release,
                                                              const HostInfo& host,
                                                              bool beta_allowed);

// The fitting release of `product_id` with the greatest version; of equal
// versions the first listed. Releases of other products are passed over.
// newest_fitting_release points into `releases`; newest_release_for_host copies.
std::optional<BorrowedReleaseChoice> newest_fitting_release(
    std::span<const ReleaseManifest> releases, std::string_view product_id, const HostInfo& host,
    bool beta_allowed);
std::optional<ReleaseChoice> newest_release_for_host(std::span<const ReleaseManifest> releases,
                                                     std::string_view product_id,
                                                     const HostInfo& host, bool beta_allowed);

}  // namespace harventa::core
