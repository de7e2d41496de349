#pragma once

#include <compare>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "harventa/core/manifest/release_manifest.hpp"

namespace harventa::core {

// A release in a staged rollout: its product and its version's text form.
struct RolloutKey {
  std::string product_id;
  std::string version;
  friend auto operator<=>(const RolloutKey&, const RolloutKey&) = default;
};

// Rollout percentages of the releases in a staged rollout; a release without
// an entry is fully rolled out.
using RolloutPercents = std::map<RolloutKey, std::uint32_t>;

// The release's percentage: its entry, or 100 without one.
std::uint32_t rollout_percent_of(const RolloutPercents& percents, const RolloutKey& key);

// The percentages that apply and the installation they are decided for.
// Both are borrowed for the call.
struct RolloutContext {
  const RolloutPercents& percents;
  std::string_view unit;
};

// The fixed bucket, 0 to 99, of one installation (`unit`) for one release.
std::uint32_t rollout_bucket(std::string_view unit, std::string_view product_id,
                             std::string_view version_text);

bool release_in_rollout(const RolloutContext& context, const ReleaseManifest& release);

// The visible releases, copied, in their given order.
std::vector<ReleaseManifest> filter_releases_in_rollout(std::span<const ReleaseManifest> releases,
                                                        const RolloutPercents& percents,
                                                        std::string_view unit);

}  // namespace harventa::core
