#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include "harventa/cloud/testing/cloud_routes.hpp"

namespace harventa::cloud::test_support {

// Serves a folder of manifests as the service would: products/*.json,
// releases/*.json and announcements/*.json become one snapshot (every release
// fully rolled out), media/* the media files. Files are taken in name order.
std::expected<void, std::string> serve_catalog_folder(CloudRoutes& routes,
                                                      const std::filesystem::path& folder);

}  // namespace harventa::cloud::test_support
