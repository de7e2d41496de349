#pragma once

#include <expected>
#include <filesystem>

#include "harventa/core/platform/folder_lock.hpp"
#include "harventa/core/platform/platform_error.hpp"

namespace harventa::app {

// The data folder of this run, which holds it for as long as it lives.
struct DataFolder {
  std::filesystem::path path;
  core::FolderLock lock;  // not held where the file system has no locks
};

// Takes the data folder for this process without changing anything in it: a
// warning on stderr where it cannot be locked at all. Held when another
// process has it.
std::expected<core::FolderLock, core::FolderLockError> hold_data_folder(
    const std::filesystem::path& folder);

// For the process that holds the data folder: private to the user (0700: made
// so when this user owns it and it can be written), without the temporary
// files of crashed writes, with its cache folder when that can be made (a
// warning on stderr when not).
std::expected<void, core::PlatformError> prepare_data_folder(const std::filesystem::path& folder);

// <data folder>/cache: the caches of the catalog, the images and the web view.
std::filesystem::path cache_folder(const std::filesystem::path& data_folder);

}  // namespace harventa::app
