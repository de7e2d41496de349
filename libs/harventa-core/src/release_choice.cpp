#include "harventa/core/release_choice.hpp"

#include <vector>

namespace harventa::core {

std::expected<ReleaseArtifact, ArtifactError> choose_artifact(const ReleaseManifest& release,
                                                              const HostInfo& host,
                                                              bool beta_allowed) {
  if (release.channel == Channel::beta && !beta_allowed) return std::unexpected(BetaOnly{});

  std::vector<const ReleaseArtifact*> for_os;
  for (const ReleaseArtifact& artifact : release.artifacts) {
    if (artifact.os == host.os) for_os.push_back(&artifact);
  }
  if (for_os.empty()) return std::unexpected(NoBuildForOs{host.os});

  auto with_arch = [&](Arch arch) {
    std::vector<const ReleaseArtifact*> kept;
    for (const ReleaseArtifact* artifact : for_os) {
      if (artifact->arch == arch) kept.push_back(artifact);
    }
    return kept;
  };
  // A build for the exact architecture wins; macOS falls back to universal builds.
  std::vector<const ReleaseArtifact*> for_arch =
      with_arch(host.arch == HostArch::arm64 ? Arch::arm64 : Arch::x64);
  if (for_arch.empty() && host.os == Os::macos) for_arch = with_arch(Arch::universal);
  if (for_arch.empty()) return std::unexpected(ArchitectureNotSupported{host.arch});

  const ReleaseArtifact* fitting = nullptr;
  const OsVersion* lowest_minimum = nullptr;
  int fitting_count = 0;
  for (const ReleaseArtifact* artifact : for_arch) {
    if (!artifact->min_os || compare_os_versions(*artifact->min_os, host.os_version) <= 0) {
      fitting = artifact;
      ++fitting_count;
    } else if (!lowest_minimum || compare_os_versions(*artifact->min_os, *lowest_minimum) < 0) {
      lowest_minimum = &*artifact->min_os;
    }
  }
  if (fitting_count > 1) return std::unexpected(AmbiguousArtifacts{});
  if (fitting_count == 0) return std::unexpected(OsTooOld{*lowest_minimum});
  return *fitting;
}

std::optional<ReleaseChoice> newest_release_for_host(std::span<const ReleaseManifest> releases,
                                                     std::string_view product_id,
                                                     const HostInfo& host, bool beta_allowed) {
  const ReleaseManifest* best = nullptr;
  std::optional<ReleaseArtifact> best_artifact;
  for (const ReleaseManifest& release : releases) {
    if (release.product_id != product_id) continue;
    auto artifact = choose_artifact(release, host, beta_allowed);
    if (!artifact) continue;
    if (!best || compare_semver(release.version, best->version) > 0) {
      best = &release;
      best_artifact = std::move(*artifact);
    }
  }
  if (!best) return std::nullopt;
  return ReleaseChoice{*best, std::move(*best_artifact)};
}

}  // namespace harventa::core
