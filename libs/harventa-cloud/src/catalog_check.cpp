/*
 * Turns the untyped items of a snapshot into typed contents, dropping and counting the bad ones
 * instead of refusing the whole snapshot. Products go first, because a release is kept only if its
 * product was accepted. The result is shared as const, so states can hold it without copying.
 */
#include <nlohmann/json.hpp>
#include <set>

#include "harventa/cloud/catalog_service.hpp"
#include "harventa/core/version.hpp"

namespace harventa::cloud {

CheckedSnapshot check_snapshot(const Snapshot& snapshot) {
  CatalogContents contents;
  std::uint32_t dropped = 0;

  std::set<std::string, std::less<>> product_ids;
  for (const UntypedValue& value : snapshot.products) {
    auto product = core::parse_product_manifest(*value);
    if (!product) {
      ++dropped;
      continue;
    }
    product_ids.insert(product->product_id);
    contents.products.push_back(std::move(*product));
  }

  for (const ReleaseEntry& entry : snapshot.releases) {
    auto release = core::parse_release_manifest(*entry.manifest);
    if (!release || !product_ids.contains(release->product_id)) {
      ++dropped;
      continue;
    }
    // Only staged releases get an entry; one at 100 percent is kept without it. The key is built
    // here because the release is moved away below.
    if (entry.rollout_percent == 5 || entry.rollout_percent == 25) {
      contents.rollout_percents[{release->product_id, core::format_semver(release->version)}] =
          entry.rollout_percent;
    }
    contents.releases.push_back(std::move(*release));
  }

  for (const UntypedValue& value : snapshot.announcements) {
    auto announcement = core::parse_announcement(*value);
    if (!announcement) {
      ++dropped;
      continue;
    }
    contents.announcements.push_back(std::move(*announcement));
  }

  return {std::make_shared<const CatalogContents>(std::move(contents)), dropped};
}

}  // namespace harventa::cloud
