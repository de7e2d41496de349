#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>

#include "harventa/core/platform/folder_lock.hpp"

namespace harventa::app {

// Gives the folder made again up to the process that holds it (when it can be
// told): called once that process has held it for the whole patience.
using GiveWay = std::function<void(std::optional<pid_t> holder)>;

// From now on, takes `lock` again whenever a folder appears at the path of
// `folder` (made again or moved there after the one held was removed or moved
// away): the program writes into the new one. While another process holds the
// new folder, it asks again every 100 ms, for `patience` at most, and then
// calls `give_way` (at once for no patience). It watches the parent folder, on
// the main loop, for the life of the program; `lock` must live as long.
void relock_folder_when_made_again(const std::filesystem::path& folder, core::FolderLock& lock,
                                   std::chrono::milliseconds patience, GiveWay give_way);

}  // namespace harventa::app
