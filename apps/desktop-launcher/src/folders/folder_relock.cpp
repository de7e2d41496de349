#include "folders/folder_relock.hpp"

#include <gio/gio.h>

#include <iostream>

namespace harventa::app {
namespace {

struct Relock {
  std::filesystem::path folder;
  core::FolderLock& lock;
};

void on_parent_changed(GFileMonitor*, GFile* file, GFile* other_file, GFileMonitorEvent event,
                       gpointer data) {
  const Relock& relock = *static_cast<const Relock*>(data);
  GFile* arrived = nullptr;
  if (event == G_FILE_MONITOR_EVENT_CREATED || event == G_FILE_MONITOR_EVENT_MOVED_IN) {
    arrived = file;
  } else if (event == G_FILE_MONITOR_EVENT_RENAMED) {
    arrived = other_file;
  }
  if (arrived == nullptr) return;
  char* name = g_file_get_basename(arrived);
  const bool ours = name != nullptr && relock.folder.filename() == name;
  g_free(name);
  if (!ours) return;
  // Another start that took the new folder first finds this launcher's name
  // on the session bus taken, and hands over to it.
  if (auto lock = core::FolderLock::take(relock.folder)) relock.lock = std::move(*lock);
}

}  // namespace

void relock_folder_when_made_again(const std::filesystem::path& folder, core::FolderLock& lock) {
  GFile* parent = g_file_new_for_path(folder.parent_path().c_str());
  GError* error = nullptr;
  GFileMonitor* monitor =
      g_file_monitor_directory(parent, G_FILE_MONITOR_WATCH_MOVES, nullptr, &error);
  g_object_unref(parent);
  if (monitor == nullptr) {
    std::cerr << "[harventa] warning: the data folder is not locked again if it is made again: "
              << error->message << '\n';
    g_error_free(error);
    return;
  }
  // Both live as long as the program.
  auto* relock = new Relock{folder, lock};
  g_signal_connect(monitor, "changed", G_CALLBACK(on_parent_changed), relock);
}

}  // namespace harventa::app
