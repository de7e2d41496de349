#pragma once

#include <expected>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "demo/mock_records.hpp"
#include "harventa/core/manifest/announcement_manifest.hpp"
#include "harventa/core/manifest/launcher_manifest.hpp"
#include "harventa/core/manifest/product_manifest.hpp"
#include "harventa/core/manifest/release_manifest.hpp"
#include "harventa/core/version.hpp"

// The demo world compiled into the program: its catalog, account, installed
// products, devices and audit log, read and checked as one data set.
namespace harventa::backend {

// One document: a relative '/'-separated name and its JSON text.
struct DemoDocument {
  std::string_view name;
  std::string_view content;
};

// The documents built into the program, sorted by name in byte order.
std::span<const DemoDocument> embedded_demo_documents();

struct DemoDataset {
  std::vector<core::ProductManifest> products;
  std::vector<core::ReleaseManifest> releases;
  std::vector<core::AnnouncementManifest> announcements;
  std::vector<core::LauncherManifest> launcher_releases;
  MockAccount account;
  std::vector<MockDevice> devices;
  std::vector<MockAuditEntry> audit;
  // Product id to installed version.
  std::map<std::string, core::SemanticVersion> installed;
};

// `file` is a document's name, or "products" / "releases" for the checks
// that tie the documents together.
struct DatasetError {
  std::string file;
  std::string message;
  bool operator==(const DatasetError&) const = default;
};

// file + ": " + message
std::string describe_dataset_error(const DatasetError& error);

// Reads the documents in the order given, each by the reader of its group
// (the name's first path component, or the whole name for mock/), then
// checks that releases, bundle items, entitlements and installed entries
// name products of the set. The first problem is the result.
std::expected<DemoDataset, DatasetError> load_demo_dataset(std::span<const DemoDocument> documents);

// Stops the program with "invalid demo dataset: " and the error's text.
[[noreturn]] void panic_invalid_demo_dataset(const DatasetError& error);

}  // namespace harventa::backend
