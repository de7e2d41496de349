#include "folders/data_folder.hpp"

#include <iostream>

#include "harventa/core/platform/application_data_folder.hpp"

namespace harventa::app {

std::expected<DataFolder, DataFolderError> open_data_folder() {
  auto folder = core::application_data_folder();
  if (!folder) return std::unexpected(DataFolderError::unusable(std::move(folder.error())));
  DataFolder opened{std::move(*folder), {}};
  // One launcher at a time: two would overwrite each other's settings, share
  // one partial download and sign each other out.
  if (auto lock = core::FolderLock::take(opened.path)) {
    opened.lock = std::move(*lock);
  } else if (lock.error().kind == core::FolderLockError::Kind::Held) {
    return std::unexpected(DataFolderError::in_use(opened.path, lock.error().holder));
  } else {
    std::cerr << "[harventa] warning: the data folder cannot be locked: "
              << core::describe_folder_lock_error(lock.error()) << '\n';
  }
  // A data folder that cannot be written (read-only, full) still shows the page.
  if (auto made = core::create_private_folder(cache_folder(opened.path)); !made) {
    std::cerr << "[harventa] warning: no cache in this run: " << made.error().detail << '\n';
  }
  return opened;
}

std::filesystem::path cache_folder(const std::filesystem::path& data_folder) {
  return data_folder / "cache";
}

}  // namespace harventa::app
