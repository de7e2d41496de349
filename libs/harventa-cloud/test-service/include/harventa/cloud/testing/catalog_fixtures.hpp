#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "harventa/core/json.hpp"

namespace harventa::cloud::test_support {

// Manifests that the readers accept, varied by their identifiers.
core::Json product_manifest(std::string_view product_id);
core::Json release_manifest(std::string_view product_id, std::string_view version);
core::Json announcement_manifest(std::string_view announcement_id, std::string_view product_id);

struct SnapshotRelease {
  core::Json manifest;
  int rollout_percent = 100;
};

std::string snapshot_body(std::uint64_t revision, const std::vector<core::Json>& products,
                          const std::vector<SnapshotRelease>& releases,
                          const std::vector<core::Json>& announcements);

// `product_count` products with two releases each and one announcement per ten.
std::string synthetic_snapshot(std::size_t product_count, std::uint64_t revision = 1);

}  // namespace harventa::cloud::test_support
