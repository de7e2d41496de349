/*
 * Builds the demo data set from named documents: the part of the name before the slash picks the
 * reader, and each reader adds to one shared data set. The first error ends the load and carries
 * the document's name. References between products, releases, licences and installed versions are
 * checked only after every document is read, so the documents may come in any order.
 */
#include "demo/demo_dataset.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <utility>

#include "harventa/core/stop_program.hpp"

namespace harventa::backend {
namespace {

using Failure = std::unexpected<DatasetError>;

// Copies the name into an owned string, so the error does not depend on the document afterwards.
Failure failed(const DemoDocument& document, std::string message) {
  return Failure({std::string(document.name), std::move(message)});
}

template <class Manifest>
using ManifestReader = core::ManifestResult<Manifest> (*)(const core::Json&);

// Fails in two stages, first on JSON that cannot be read strictly and then on a manifest that
// breaks its own rules. The vector grows only after both succeed.
template <class Manifest>
std::expected<void, DatasetError> read_manifest(const DemoDocument& document,
                                                ManifestReader<Manifest> read,
                                                std::vector<Manifest>& into) {
  auto value = core::read_json_strict(document.content);
  if (!value) return failed(document, core::describe_json_error(value.error()));
  auto manifest = read(*value);
  if (!manifest) return failed(document, core::describe_manifest_issue(manifest.error()));
  into.push_back(std::move(*manifest));
  return {};
}

// Matches whole names, unlike the manifest groups, so an unknown file is an error and not skipped.
// Only the account sets a flag; without the other three documents their parts of the data set stay
// empty.
std::expected<void, DatasetError> read_mock_document(const DemoDocument& document,
                                                     DemoDataset& dataset, bool& has_account) {
  const std::string_view name = document.name;
  if (name == "mock/account.json") {
    auto account = read_mock_account(document.content);
    if (!account) return failed(document, describe_mock_record_error(account.error()));
    dataset.account = std::move(*account);
    has_account = true;
  } else if (name == "mock/installed.json") {
    auto installed = read_mock_installed_file(document.content);
    if (!installed) return failed(document, describe_mock_record_error(installed.error()));
    for (const MockInstalledEntry& entry : installed->installed) {
      auto version = core::parse_strict_semver(entry.version);
      if (!version) return failed(document, core::describe_version_error(version.error()));
      // A product listed twice keeps the version of its last entry. Every version must parse,
      // including one that a later entry replaces.
      dataset.installed.insert_or_assign(entry.product_id, std::move(*version));
    }
  } else if (name == "mock/admin-audit.json") {
    auto audit = read_mock_audit_file(document.content);
    if (!audit) return failed(document, describe_mock_record_error(audit.error()));
    dataset.audit = std::move(audit->entries);
  } else if (name == "mock/admin-devices.json") {
    auto devices = read_mock_devices_file(document.content);
    if (!devices) return failed(document, describe_mock_record_error(devices.error()));
    dataset.devices = std::move(devices->devices);
  } else {
    return failed(document, "unexpected file in the demo dataset");
  }
  return {};
}

std::expected<void, DatasetError> read_document(const DemoDocument& document, DemoDataset& dataset,
                                                bool& has_account) {
  // For "products/a.json" this gives "products". A name without a slash is taken whole, because
  // substr stops at the end of the text.
  const std::string_view group = document.name.substr(0, document.name.find('/'));
  if (group == "announcements") {
    return read_manifest(document, &core::parse_announcement, dataset.announcements);
  }
  if (group == "launcher-releases") {
    return read_manifest(document, &core::parse_launcher_manifest, dataset.launcher_releases);
  }
  if (group == "products") {
    return read_manifest(document, &core::parse_product_manifest, dataset.products);
  }
  if (group == "releases") {
    return read_manifest(document, &core::parse_release_manifest, dataset.releases);
  }
  // Every other group ends up here, where names that are not known are refused.
  return read_mock_document(document, dataset, has_account);
}

// Searches all products for each id.
bool names_a_product(const DemoDataset& dataset, const std::string& id) {
  return std::ranges::any_of(dataset.products, [&](const core::ProductManifest& product) {
    return product.product_id == id;
  });
}

// Stops at the first unknown id. For releases and bundle items the error names the group, not the
// document, since the parsed manifests are no longer tied to the documents they came from.
std::expected<void, DatasetError> check_references(const DemoDataset& dataset) {
  auto unknown = [](std::string file, const std::string& id) {
    return Failure({std::move(file), "unknown product " + id});
  };
  for (const core::ReleaseManifest& release : dataset.releases) {
    if (!names_a_product(dataset, release.product_id)) {
      return unknown("releases", release.product_id);
    }
  }
  // A bundle may list a product that comes later in the vector, or another bundle; only the id has
  // to exist.
  for (const core::ProductManifest& product : dataset.products) {
    for (const std::string& item : product.bundle_items) {
      if (!names_a_product(dataset, item)) return unknown("products", item);
    }
  }
  for (const MockEntitlement& entitlement : dataset.account.entitlements) {
    if (!names_a_product(dataset, entitlement.product_id)) {
      return unknown("mock/account.json", entitlement.product_id);
    }
  }
  for (const auto& [id, version] : dataset.installed) {
    if (!names_a_product(dataset, id)) return unknown("mock/installed.json", id);
  }
  return {};
}

}  // namespace

std::string describe_dataset_error(const DatasetError& error) {
  return error.file + ": " + error.message;
}

std::expected<DemoDataset, DatasetError> load_demo_dataset(
    std::span<const DemoDocument> documents) {
  DemoDataset dataset;
  bool has_account = false;
  for (const DemoDocument& document : documents) {
    if (auto read = read_document(document, dataset, has_account); !read) {
      return std::unexpected(std::move(read.error()));
    }
  }
  // Without this check a missing account would pass as an account with default values.
  if (!has_account) return Failure({"mock/account.json", "missing"});
  if (auto checked = check_references(dataset); !checked) {
    return std::unexpected(std::move(checked.error()));
  }
  return dataset;
}

// For callers that cannot go on without the demo data; the message has the form
// "mock/account.json: missing" after its prefix.
void panic_invalid_demo_dataset(const DatasetError& error) {
  core::stop_program("invalid demo dataset: " + describe_dataset_error(error));
}

}  // namespace harventa::backend
