#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include "harventa/cloud/testing/cloud_routes.hpp"

namespace harventa::cloud::test_support {

// Why a folder of manifests cannot be served: what is missing or unreadable, or
// which file is no JSON document.
struct CatalogFolderError {
  std::string text;

  friend bool operator==(const CatalogFolderError&, const CatalogFolderError&) = default;
};

std::string describe_catalog_folder_error(const CatalogFolderError& error);

// Serves a folder of manifests as the service would: products/*.json,
// releases/*.json and announcements/*.json become one snapshot (every release
// fully rolled out), media/* the media files. Files are taken in name order.
std::expected<void, CatalogFolderError> serve_catalog_folder(CloudRoutes& routes,
                                                             const std::filesystem::path& folder);

}  // namespace harventa::cloud::test_support
