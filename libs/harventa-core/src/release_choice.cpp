/*
 * Picks the build of a release that fits a host, and the newest release of a product that has such
 * a build. fitting_artifact makes the decision for one release, and newest_fitting_release runs it
 * over a list. Both hand out pointers into the caller's manifests, which must outlive the result;
 * choose_artifact and newest_release_for_host wrap them and return copies.
 */
#include "harventa/core/release_choice.hpp"

#include <algorithm>

namespace harventa::core {

// The refusals have a fixed order: channel, operating system, architecture, then more than one
// fitting build, then a too old system. Callers see only the first that applies.
std::expected<const ReleaseArtifact*, ArtifactError> fitting_artifact(
    const ReleaseManifest& release, const HostInfo& host, bool beta_allowed) {
  if (release.channel == Channel::beta && !beta_allowed) return std::unexpected(BetaOnly{});

  auto builds_for = [&](Arch arch) {
    return std::ranges::any_of(release.artifacts, [&](const ReleaseArtifact& artifact) {
      return artifact.os == host.os && artifact.arch == arch;
    });
  };
  bool for_os = std::ranges::any_of(
      release.artifacts, [&](const ReleaseArtifact& artifact) { return artifact.os == host.os; });
  if (!for_os) return std::unexpected(NoBuildForOs{host.os});
  // A build for the exact architecture wins; macOS falls back to universal builds.
  Arch arch = host.arch == HostArch::arm64 ? Arch::arm64 : Arch::x64;
  if (!builds_for(arch) && host.os == Os::macos && builds_for(Arch::universal)) {
    arch = Arch::universal;
  }
  if (!builds_for(arch)) return std::unexpected(ArchitectureNotSupported{host.arch});

  const ReleaseArtifact* fitting = nullptr;
  const OsVersion* lowest_minimum = nullptr;
  int fitting_count = 0;
  // The loop does not stop at the first fit, because a second one makes the choice ambiguous.
  for (const ReleaseArtifact& artifact : release.artifacts) {
    if (artifact.os != host.os || artifact.arch != arch) continue;
    if (!artifact.min_os || compare_os_versions(*artifact.min_os, host.os_version) <= 0) {
      fitting = &artifact;
      ++fitting_count;
    } else if (!lowest_minimum || compare_os_versions(*artifact.min_os, *lowest_minimum) < 0) {
      // Only a strictly lower minimum replaces the earlier one, so the first listed of equal
      // minimums is reported.
      lowest_minimum = &*artifact.min_os;
    }
  }
  if (fitting_count > 1) return std::unexpected(AmbiguousArtifacts{});
  // lowest_minimum is set here: builds_for(arch) found at least one matching artifact, and each
  // one that does not fit has a minimum that was compared.
  if (fitting_count == 0) return std::unexpected(OsTooOld{*lowest_minimum});
  return fitting;
}

std::expected<ReleaseArtifact, ArtifactError> choose_artifact(const ReleaseManifest& release,
                                                              const HostInfo& host,
                                                              bool beta_allowed) {
  auto artifact = fitting_artifact(release, host, beta_allowed);
  if (!artifact) return std::unexpected(artifact.error());
  return **artifact;
}

std::optional<BorrowedReleaseChoice> newest_fitting_release(
    std::span<const ReleaseManifest> releases, std::string_view product_id, const HostInfo& host,
    bool beta_allowed) {
  std::optional<BorrowedReleaseChoice> best;
  for (const ReleaseManifest& release : releases) {
    if (release.product_id != product_id) continue;
    auto artifact = fitting_artifact(release, host, beta_allowed);
    // The reason does not matter here, so an older release can win when a newer one is refused.
    if (!artifact) continue;
    // A version that only equals the best does not replace it, so the first listed stays.
    if (!best || compare_semver(release.version, best->release->version) > 0) {
      best = BorrowedReleaseChoice{&release, *artifact};
    }
  }
  return best;
}

std::optional<ReleaseChoice> newest_release_for_host(std::span<const ReleaseManifest> releases,
                                                     std::string_view product_id,
                                                     const HostInfo& host, bool beta_allowed) {
  auto best = newest_fitting_release(releases, product_id, host, beta_allowed);
  if (!best) return std::nullopt;
  return ReleaseChoice{*best->release, *best->artifact};
}

}  // namespace harventa::core
