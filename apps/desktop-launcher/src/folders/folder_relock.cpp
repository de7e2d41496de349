#include "folders/folder_relock.hpp"

#include <gio/gio.h>

#include <iostream>

namespace harventa::app {
namespace {

// Between two looks at a new folder that another process holds.
constexpr auto kAskAgainPause = std::chrono::milliseconds(100);

struct Relock {
  std::filesystem::path folder;
  core::FolderLock& lock;
  std::chrono::milliseconds patience;
  GiveWay give_way;
  // While another holds the new folder: the timer that asks again, and when it gives up.
  guint ask_again = 0;
  std::chrono::steady_clock::time_point deadline{};
};

// Takes the new folder: G_SOURCE_CONTINUE while another holds it and there is
// time left to ask again.
gboolean take_new_folder(gpointer data) {
  Relock& relock = *static_cast<Relock*>(data);
  auto taken = core::FolderLock::take(relock.folder);
  if (taken) relock.lock = std::move(*taken);
  const bool held = !taken && taken.error().kind == core::FolderLockError::Kind::Held;
  if (held && std::chrono::steady_clock::now() < relock.deadline) return G_SOURCE_CONTINUE;
  relock.ask_again = 0;
  if (held) relock.give_way(taken.error().holder);
  return G_SOURCE_REMOVE;
}

void on_parent_changed(GFileMonitor*, GFile* file, GFile* other_file, GFileMonitorEvent event,
                       gpointer data) {
  Relock& relock = *static_cast<Relock*>(data);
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
  if (relock.ask_again != 0) g_source_remove(relock.ask_again);
  relock.ask_again = 0;
  // Another start that took the new folder first finds this launcher's name
  // on the session bus taken, hands over to it and ends, within the patience.
  relock.deadline = std::chrono::steady_clock::now() + relock.patience;
  if (take_new_folder(&relock) == G_SOURCE_CONTINUE) {
    relock.ask_again =
        g_timeout_add(static_cast<guint>(kAskAgainPause.count()), take_new_folder, &relock);
  }
}

}  // namespace

void relock_folder_when_made_again(const std::filesystem::path& folder, core::FolderLock& lock,
                                   std::chrono::milliseconds patience, GiveWay give_way) {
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
  auto* relock = new Relock{
      .folder = folder, .lock = lock, .patience = patience, .give_way = std::move(give_way)};
  g_signal_connect(monitor, "changed", G_CALLBACK(on_parent_changed), relock);
}

}  // namespace harventa::app
