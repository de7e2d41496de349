#pragma once

#include <gio/gio.h>

#include <filesystem>
#include <string>

namespace harventa::app {

// The name on the session bus of the launcher that runs on a data folder,
// through which a later start on the folder brings its window forward:
// launchers on other data folders run beside it.
struct LauncherName {
  std::string id;                  // "<identifier>.f<16 hex digits>"
  GDBusConnection* bus = nullptr;  // none when the bus gave no answer in time
  guint window_object = 0;         // the object that answers Activate, while offered
};

// The interface through which the window is brought forward.
inline constexpr const char* kApplicationInterface = "org.freedesktop.Application";

// The name of `identifier`'s launcher on `folder`: the same for every path to
// the folder (made from its canonical path, while it exists).
std::string launcher_name_id(const std::string& identifier, const std::filesystem::path& folder);

// Where the launcher named `id` offers its window.
std::string launcher_object_path(std::string id);

}  // namespace harventa::app
