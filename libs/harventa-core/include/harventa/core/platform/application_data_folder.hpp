#pragma once

#include <expected>
#include <filesystem>

#include "harventa/core/platform/file_io.hpp"
#include "harventa/core/platform/platform_error.hpp"

namespace harventa::core {

inline constexpr const char* kApplicationIdentifier = "com.harventa.desktop";

// $XDG_DATA_HOME (when it is an absolute path), else ~/.local/share, joined
// with the application identifier; created with its missing parents, 0700.
// Nothing in an existing one is changed: another process may hold it.
std::expected<std::filesystem::path, PlatformError> application_data_folder();

// For the process that holds the application data folder: an existing one of
// this user's is made 0700 (one that cannot be written is kept as it is, with
// a warning on stderr), and temporary files that a crashed run left in it are
// removed.
std::expected<void, PlatformError> tidy_application_data_folder(
    const std::filesystem::path& folder);

// create_private_folders, its error that of the application data folder.
std::expected<void, PlatformError> create_private_folder(const std::filesystem::path& folder);

}  // namespace harventa::core
