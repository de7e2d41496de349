#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "harventa/core/download_engine.hpp"
#include "installs/installs_file.hpp"

namespace harventa::backend {

// Which version of each product is installed: what the launcher starts with
// (the demo account's installed products in mode demo), what package
// downloads installed in earlier runs (the installs file), and what each
// completed download installs. Package installs are kept in the installs file
// and cannot be uninstalled.
class InstallRegistry {
 public:
  // Reads the installs file when there is one. `packages`: the downloads are
  // real packages, whose installs the file keeps.
  InstallRegistry(InstalledVersions installed, const std::optional<std::filesystem::path>& file,
                  bool packages);

  // For the download engine: saves a package install the moment it
  // completes, since the launcher may be closed before the next command.
  // Empty when nothing is saved.
  core::CompletionListener completion_listener() const;
  // The downloads that completed since the last update; with packages, the
  // installs file is written again unless it is the one written last.
  void add(const std::vector<core::CompletedDownload>& completed);

  std::optional<core::SemanticVersion> version_of(std::string_view product_id) const;
  bool installed_by_package(std::string_view product_id) const;
  void remove(std::string_view product_id);

 private:
  InstalledVersions installed_;
  std::set<std::string, std::less<>> package_installs_;
  std::shared_ptr<InstallsFile> file_;  // shared with the download workers
  bool packages_;
};

}  // namespace harventa::backend
