#include <chrono>
#include <iostream>

#include "shell/session_bus.hpp"
#include "shell/shell_state.hpp"

namespace harventa::app {
namespace {

// A launcher ends within about 7 s of its window's closing: it waits at most
// 2 s for its web process and 5 s for a step of its network lock. This covers
// that on a busy machine too.
constexpr auto kEndingLauncherWait = std::chrono::seconds(15);
// Between two looks at a launcher that shows no window.
constexpr auto kLookAgainPause = std::chrono::milliseconds(100);

// Asks the launcher named `id` to bring its window forward: nothing when it
// did, else why not.
std::optional<BusError> present_running_window(GDBusConnection* bus, const std::string& id) {
  auto reply = call_on_bus(bus, id, launcher_object_path(id), kApplicationInterface, "Activate",
                           g_variant_new("(a{sv})", nullptr));
  if (!reply) return reply.error();
  g_variant_unref(*reply);
  return std::nullopt;
}

// One line on stderr naming the launcher that runs on the folder and whether
// its window came forward; none after a stop signal.
void say_handed_over(const std::filesystem::path& folder, std::optional<pid_t> holder,
                     const std::optional<BusError>& failure) {
  if (failure && failure->kind == BusError::Kind::Stopped) return;
  std::string line = "[harventa] HARVENTA DESKTOP already runs on the data folder " +
                     folder.string() + " as " +
                     (holder ? "process " + std::to_string(*holder) : "another process");
  line += failure ? "; its window cannot be brought forward: " + failure->text
                  : ": its window is brought forward";
  std::cerr << line << std::endl;
}

}  // namespace

std::optional<core::FolderLock> hold_or_hand_over(const AppContext& context,
                                                  const std::filesystem::path& folder,
                                                  const SessionBus& bus) {
  auto lock = hold_data_folder(folder);
  if (lock) return std::move(*lock);
  const auto holder = lock.error().holder;
  if (!bus) {
    say_handed_over(folder, holder, bus.error());
    return std::nullopt;
  }
  const std::string id = launcher_name_id(context.config.identifier, folder);
  const auto deadline = std::chrono::steady_clock::now() + kEndingLauncherWait;
  std::optional<BusError> failure;
  while ((failure = present_running_window(bus->get(), id)) &&
         failure->kind == BusError::Kind::Refused) {
    // Nobody shows a window on the folder: its launcher is starting, or
    // ending and about to let the folder go.
    if (auto freed = hold_data_folder(folder)) return std::move(*freed);
    if (std::chrono::steady_clock::now() >= deadline) break;
    if (!pause_unless_stopped(kLookAgainPause)) return std::nullopt;
  }
  say_handed_over(folder, holder, failure);
  return std::nullopt;
}

void hand_over_to_name_owner(GDBusConnection* bus, const std::filesystem::path& folder,
                             const std::string& id) {
  std::optional<pid_t> owner;
  if (auto reply =
          call_bus_daemon(bus, "GetConnectionUnixProcessID", g_variant_new("(s)", id.c_str()))) {
    guint32 process = 0;
    if (g_variant_is_of_type(*reply, G_VARIANT_TYPE("(u)"))) g_variant_get(*reply, "(u)", &process);
    g_variant_unref(*reply);
    if (process > 0) owner = static_cast<pid_t>(process);
  }
  say_handed_over(folder, owner, present_running_window(bus, id));
}

}  // namespace harventa::app
