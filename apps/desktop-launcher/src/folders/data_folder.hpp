#pragma once

#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <optional>

#include "harventa/core/platform/folder_lock.hpp"
#include "harventa/core/platform/platform_error.hpp"

namespace harventa::app {

// The data folder of this run, which holds it for as long as it lives.
struct DataFolder {
  std::filesystem::path path;
  core::FolderLock lock;  // not held where the file system has no locks
};

// Why the data folder cannot be this run's.
struct DataFolderError {
  enum class Kind {
    Unusable,  // it cannot be made or made private
    InUse,     // another running launcher holds it
  };
  Kind kind;
  core::PlatformError platform;  // Unusable
  std::filesystem::path folder;  // InUse
  std::optional<pid_t> holder;   // InUse: that launcher's process, when it can be told

  static DataFolderError unusable(core::PlatformError error) {
    return {Kind::Unusable, std::move(error), {}, std::nullopt};
  }
  static DataFolderError in_use(std::filesystem::path folder, std::optional<pid_t> holder) {
    return {Kind::InUse, {}, std::move(folder), holder};
  }

  friend bool operator==(const DataFolderError&, const DataFolderError&) = default;
};

// The application data folder, private to the user (0700: created so, or
// corrected when this user owns it and it can be written), held by this
// process (a warning on stderr where it cannot be locked at all), with its
// cache folder when that can be made (a warning on stderr when not). Nothing
// in it is changed when another launcher holds it.
std::expected<DataFolder, DataFolderError> open_data_folder();

// <data folder>/cache: the caches of the catalog, the images and the web view.
std::filesystem::path cache_folder(const std::filesystem::path& data_folder);

}  // namespace harventa::app
