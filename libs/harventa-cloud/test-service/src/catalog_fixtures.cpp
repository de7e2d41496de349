/*
 * Builds catalog JSON with fixed contents for tests, so the same arguments give the same values in
 * every field. The manifest functions each return one valid-looking record, snapshot_body wraps
 * lists of such records in the envelope and serialises them, and synthetic_snapshot drives all of
 * them to make a catalog of a chosen size. The dates are constants, so nothing here depends on the
 * clock.
 */
#include "harventa/cloud/testing/catalog_fixtures.hpp"

#include <nlohmann/json.hpp>

namespace harventa::cloud::test_support {

core::Json product_manifest(std::string_view product_id) {
  // An owned string is needed because the literals below are joined to it with +, which a
  // string_view does not offer here.
  std::string id(product_id);
  return {{"schema_version", 1},
          {"product_id", id},
          {"title", "Product " + id},
          {"kind", "plugin"},
          {"category", "reverb"},
          {"access", "paid"},
          {"status", "published"},
          {"listed_at", "2026-09-01T10:00:00Z"},
          {"summary", "A test product"},
          {"description", "**" + id + "** is a reverb.\n\n- Shimmer"},
          {"formats", {"vst3", "clap"}},
          {"requirements", {"64-bit host"}},
          {"tags", {"reverb"}},
          {"media",
           {{"icon", {{"reference", "media/" + id + "/icon.png"}, {"alt", "Icon"}}},
            {"gallery", core::Json::array()}}}};
}

core::Json release_manifest(std::string_view product_id, std::string_view version) {
  std::string id(product_id);
  // Product and version both go into the path, so two releases of one product get different
  // download references: "p" and "1.1.0" give packages/p/1.1.0/win-x64.zip.
  std::string path = "packages/" + id + "/" + std::string(version);
  // The size is 50 MiB (50 * 1024 * 1024) and the digest is 64 hex digits, the length of a
  // SHA-256. Both are placeholders that match no real file, so a download checked against them
  // would fail.
  core::Json artifact = {{"os", "windows"},
                         {"arch", "x64"},
                         {"format", "zip"},
                         {"install_method", "approved-installer-adapter"},
                         {"size_bytes", 52428800},
                         {"sha256", std::string(64, 'a')},
                         {"download_reference", path + "/win-x64.zip"}};
  return {{"schema_version", 1},
          {"product_id", id},
          {"version", version},
          {"channel", "stable"},
          {"published_at", "2026-10-21T09:00:00Z"},
          {"notes", "- Faster **shimmer**"},
          {"artifacts", core::Json::array({artifact})}};
}

// The product id is written twice, at the top level and inside the link, and both must name the
// same product. The body text mentions 1.1.0 whatever product is passed.
core::Json announcement_manifest(std::string_view announcement_id, std::string_view product_id) {
  return {{"schema_version", 1},
          {"announcement_id", announcement_id},
          {"kind", "update"},
          {"status", "published"},
          {"language", "it"},
          {"audience", "product_owners"},
          {"title", "Update available"},
          {"body", "Version **1.1.0** is ready."},
          {"product_id", product_id},
          {"link", {{"kind", "product"}, {"product_id", product_id}}},
          {"featured", false},
          {"priority", 60},
          {"starts_at", "2026-10-21T09:00:00Z"}};
}

std::string snapshot_body(std::uint64_t revision, const std::vector<core::Json>& products,
                          const std::vector<SnapshotRelease>& releases,
                          const std::vector<core::Json>& announcements) {
  // Starting from an explicit array makes an empty release list come out as [] and not as null.
  core::Json release_entries = core::Json::array();
  for (const SnapshotRelease& release : releases) {
    release_entries.push_back(
        {{"manifest", release.manifest}, {"rollout_percent", release.rollout_percent}});
  }
  core::Json snapshot = {{"schema_version", 1},           {"environment", "local"},
                         {"revision", revision},          {"generated_at", "2026-10-23T12:00:00Z"},
                         {"products", products},          {"releases", std::move(release_entries)},
                         {"announcements", announcements}};
  return core::write_json(snapshot);
}

// For a count of 12 this gives 12 products, 24 releases and 2 announcements (indexes 0 and 10). A
// count of 0 gives three empty lists.
std::string synthetic_snapshot(std::size_t product_count, std::uint64_t revision) {
  std::vector<core::Json> products;
  std::vector<SnapshotRelease> releases;
  std::vector<core::Json> announcements;
  for (std::size_t i = 0; i < product_count; ++i) {
    std::string id = "bench-product-" + std::to_string(i);
    products.push_back(product_manifest(id));
    releases.push_back({release_manifest(id, "1.0.0"), 100});
    // Even indexes offer 1.1.0 to 25 percent and odd ones to 100, so one snapshot holds both
    // partial and full rollouts.
    releases.push_back({release_manifest(id, "1.1.0"), i % 2 == 0 ? 25 : 100});
    if (i % 10 == 0) announcements.push_back(announcement_manifest("ann-" + id, id));
  }
  return snapshot_body(revision, products, releases, announcements);
}

}  // namespace harventa::cloud::test_support
