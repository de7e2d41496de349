#pragma once

#include <filesystem>

#include "harventa/core/platform/folder_lock.hpp"

namespace harventa::app {

// From now on, takes `lock` again whenever a folder appears at the path of
// `folder` (made again or moved there after the one held was removed or moved
// away): the program writes into the new one. It watches the parent folder,
// on the main loop, for the life of the program; `lock` must live as long.
void relock_folder_when_made_again(const std::filesystem::path& folder, core::FolderLock& lock);

}  // namespace harventa::app
