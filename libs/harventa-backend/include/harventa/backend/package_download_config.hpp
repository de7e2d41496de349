#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <vector>

#include "harventa/cloud/download_client.hpp"
#include "harventa/core/platform/package_opener.hpp"

namespace harventa::backend {

// What the package downloads work with; built once at start.
struct PackageDownloadConfig {
  cloud::DownloadClient download_client;  // carries the account's token source
  // Where an installed plug-in is looked for: the user's folder, then the
  // machine-wide one.
  std::vector<std::filesystem::path> install_folders;
  std::filesystem::path packages_dir;  // downloaded packages, kept after installing
  std::chrono::milliseconds install_wait{std::chrono::seconds(15)};
  std::shared_ptr<const core::PackageOpener> package_opener;
};

}  // namespace harventa::backend
