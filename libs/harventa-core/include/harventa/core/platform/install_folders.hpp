#pragma once

#include <array>
#include <expected>
#include <filesystem>

#include "harventa/core/platform/platform_error.hpp"

namespace harventa::core {

struct InstallFolder {
  std::filesystem::path path;
  bool machine_wide = false;

  friend bool operator==(const InstallFolder&, const InstallFolder&) = default;
};

// The user's plug-in folder first, then the machine-wide one.
using InstallFolders = std::array<InstallFolder, 2>;

// $HOME/.vst3 and /usr/lib/vst3 on Linux; on Windows the VST3 folders under
// LocalAppData\Programs\Common and Common Files. Neither is created nor checked.
std::expected<InstallFolders, PlatformError> default_install_folders();

}  // namespace harventa::core
