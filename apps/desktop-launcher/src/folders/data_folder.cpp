#include "folders/data_folder.hpp"

#include <iostream>

#include "harventa/core/platform/application_data_folder.hpp"

namespace harventa::app {

std::expected<core::FolderLock, core::FolderLockError> hold_data_folder(
    const std::filesystem::path& folder) {
  // One launcher at a time: two would overwrite each other's settings, share
  // one partial download and sign each other out.
  auto lock = core::FolderLock::take(folder);
  if (lock || lock.error().kind == core::FolderLockError::Kind::Held) return lock;
  std::cerr << "[harventa] warning: the data folder cannot be locked: "
            << core::describe_folder_lock_error(lock.error()) << '\n';
  return core::FolderLock();
}

std::expected<void, core::PlatformError> prepare_data_folder(const std::filesystem::path& folder) {
  if (auto tidied = core::tidy_application_data_folder(folder); !tidied) return tidied;
  // A data folder that cannot be written (read-only, full) still shows the page.
  if (auto made = core::create_private_folder(cache_folder(folder)); !made) {
    std::cerr << "[harventa] warning: no cache in this run: " << made.error().detail << '\n';
  }
  return {};
}

std::filesystem::path cache_folder(const std::filesystem::path& data_folder) {
  return data_folder / "cache";
}

}  // namespace harventa::app
