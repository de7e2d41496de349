#pragma once

#include <webkit2/webkit2.h>

#include <cstdint>
#include <filesystem>

#include "context/origin.hpp"
#include "folders/data_folder.hpp"
#include "hooks/app_handle.hpp"
#include "shell/launcher_name.hpp"
#include "shell/restart_guard.hpp"
#include "shell/session_bus.hpp"
#include "shell/shell.hpp"

namespace harventa::app {

// Everything the running shell owns; created once and kept until the process ends.
struct Shell {
  Shell(ShellBuilder shell_builder, AppContext app_context, LaunchOptions launch_options,
        DataFolder data_folder, LauncherName launcher_name)
      : context(std::move(app_context)),
        app(context, runtime, std::move(data_folder.path)),
        builder(std::move(shell_builder)),
        options(launch_options),
        data_folder_lock(std::move(data_folder.lock)),
        name(std::move(launcher_name)) {}

  AppContext context;
  TaskRuntime runtime;
  AppHandle app;
  ShellBuilder builder;
  LaunchOptions options;
  // Keeps other launchers off the data folder until the process ends.
  core::FolderLock data_folder_lock;
  // The name on the session bus through which a later start brings the window forward.
  LauncherName name;
  Origin page_origin;     // the only origin the view may show
  std::string entry_url;  // the first page of the window
  std::string window_label;
  WebKitWebContext* web_context = nullptr;
  WebKitUserContentManager* content = nullptr;
  WebKitUserContentFilterStore* filter_store = nullptr;
  // The network lock is still being looked up or compiled.
  bool network_lock_pending = false;
  // The loop that waits for that after the main loop has ended, while it runs.
  GMainLoop* network_lock_wait = nullptr;
  // The private temporary folder made for the lock when no other could hold
  // it; removed when the program ends.
  std::filesystem::path temporary_lock_folder;
  WebKitWebView* view = nullptr;
  GtkWidget* stack = nullptr;  // shows the view, or the message once the view has stopped
  GtkWidget* window = nullptr;
  // Counts the view's web processes; the answers to calls of an ended one are dropped.
  std::uint64_t page_generation = 0;
  RestartGuard restarts;
  // The main loop has ended: nothing new starts.
  bool ending = false;
};

// The app's own scheme and the schemes of the builder, secure and CORS-enabled.
void register_uri_schemes(Shell& shell);
// The page's invoke function and its script-message channel.
void install_invoke_bridge(Shell& shell);
// Keeps the view on the page origin and refuses new windows.
void install_navigation_lock(Shell& shell);
// Blocks http, https, ws and file loads, then calls `ready`. The lock compiled
// by an earlier run is reused; else it is compiled into the first folder that
// can be written. The program stops, naming each folder and its cause, when
// none can.
void install_network_lock(Shell& shell, void (*ready)(Shell&));
// After the main loop: lets a step of the lock in progress end (a bounded
// wait), starts none, and removes the lock's temporary folder. Called once no
// web process uses it.
void end_network_lock(Shell& shell);
// Turns off the connections and name look-ups the view makes ahead of a load
// (link preconnect, DNS prefetch), which the locks above never see.
void forbid_speculative_connections(WebKitSettings* settings);
// Lets WebDriver drive the window's view.
void allow_automation(Shell& shell);
// Loads the page again when the view's web process ends, until it ends too
// often; then shows a message in place of the view.
void watch_web_process(Shell& shell);
// Closes the window on SIGTERM, SIGINT and SIGHUP (caught since the program
// started, core::catch_stop_signals), which ends the main loop; at once for
// one that arrived before.
void close_window_on_stop_signals(Shell& shell);
// Holds the data folder for this start, changing nothing in it. When another
// launcher holds it: asks that one, through `bus`, to bring its window forward
// and says so on stderr, naming its process; none then (this start ends). One
// that shows no window is starting or ending: this start asks again and waits
// for the folder meanwhile, a bounded time.
std::optional<core::FolderLock> hold_or_hand_over(const AppContext& context,
                                                  const std::filesystem::path& folder,
                                                  const SessionBus& bus);
// Takes the launcher's name for the data folder on `bus` within a few seconds;
// without a bus that answers in time, a warning on stderr and no name. None
// when a stop signal came, or when another launcher has the name (one that
// holds the folder this one replaced): that one is asked to bring its window
// forward as above, and this start ends.
std::optional<LauncherName> take_launcher_name(const AppContext& context,
                                               const std::filesystem::path& folder, SessionBus bus);
// For take_launcher_name: asks the owner of the name `id` to bring its window
// forward and says so on stderr, naming its process.
void hand_over_to_name_owner(GDBusConnection* bus, const std::filesystem::path& folder,
                             const std::string& id);
// Lets a later start on the same data folder bring the window forward through
// the launcher's name (nothing without one).
void offer_window_to_later_starts(Shell& shell);
// Once the window has closed: the name goes, and a later start runs in this
// launcher's place once it has ended.
void give_up_launcher_name(Shell& shell);
// After the main loop, the window and its view closed: lets the view's web
// process end before the program does, waiting a bounded time.
void wait_for_web_process_end();
// Holds the data folder again when a folder is made again at its path. While
// another process holds the new one, asks again for as long as a start that
// finds this launcher's name takes to hand over and end (at once without a
// name: nobody can hand over to it), then gives way to that process: says so
// on stderr and closes the window.
void hold_data_folder_made_again(Shell& shell);

}  // namespace harventa::app
