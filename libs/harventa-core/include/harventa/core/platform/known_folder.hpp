#pragma once

#include <expected>
#include <filesystem>

#include "harventa/core/platform/platform_error.hpp"

namespace harventa::core {

// The Windows known folders the launcher asks for.
enum class KnownFolder {
  local_app_data,        // the user's local application data
  program_files_common,  // Common Files under Program Files
};

// The folder's path for the current user (Windows only).
std::expected<std::filesystem::path, PlatformError> known_folder_path(KnownFolder folder);

}  // namespace harventa::core
