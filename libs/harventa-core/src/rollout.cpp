#include "harventa/core/rollout.hpp"

#include "harventa/core/hash.hpp"
#include "harventa/core/version.hpp"

namespace harventa::core {

std::uint32_t rollout_bucket(std::string_view unit, std::string_view product_id,
                             std::string_view version_text) {
  Sha256 state = sha256_new();
  for (std::string_view part : {unit, product_id, version_text}) {
    sha256_update(state, part);
    sha256_update(state, std::string_view("\0", 1));
  }
  const Sha256Digest digest = sha256_finish(std::move(state));
  // The first two bytes, as the first four hex digits read as a number.
  // Taking them modulo 100 leans slightly towards the low buckets; the
  // assignment of installations to releases depends on exactly this.
  return (std::uint32_t{digest.bytes[0]} * 256 + digest.bytes[1]) % 100;
}

std::uint32_t rollout_percent_of(const RolloutPercents& percents, const RolloutKey& key) {
  const auto entry = percents.find(key);
  return entry == percents.end() ? 100 : entry->second;
}

bool release_in_rollout(const RolloutContext& context, const ReleaseManifest& release) {
  RolloutKey key{release.product_id, format_semver(release.version)};
  const std::uint32_t percent = rollout_percent_of(context.percents, key);
  return percent > 99 || rollout_bucket(context.unit, key.product_id, key.version) < percent;
}

std::vector<ReleaseManifest> filter_releases_in_rollout(std::span<const ReleaseManifest> releases,
                                                        const RolloutPercents& percents,
                                                        std::string_view unit) {
  const RolloutContext context{percents, unit};
  std::vector<ReleaseManifest> visible;
  for (const ReleaseManifest& release : releases) {
    if (release_in_rollout(context, release)) visible.push_back(release);
  }
  return visible;
}

}  // namespace harventa::core
