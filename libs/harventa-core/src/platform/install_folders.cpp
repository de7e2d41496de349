/*
 * Builds the pair of install folders, the user's first and the machine-wide second, without
 * touching either on disk; it fails only when no home folder is found.
 */
#include "harventa/core/platform/install_folders.hpp"

#include "platform/home_folder.hpp"

namespace harventa::core {

std::expected<InstallFolders, PlatformError> default_install_folders() {
  auto home = home_folder("install folders");
  if (!home) return std::unexpected(home.error());
  return InstallFolders{InstallFolder{*home / ".vst3", false},
                        InstallFolder{"/usr/lib/vst3", true}};
}

}  // namespace harventa::core
