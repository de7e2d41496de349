#pragma once

#include <webkit2/webkit2.h>

#include <cstdint>
#include <filesystem>

#include "context/origin.hpp"
#include "hooks/app_handle.hpp"
#include "shell/restart_guard.hpp"
#include "shell/shell.hpp"

namespace harventa::app {

// Everything the running shell owns; created once and kept until the process ends.
struct Shell {
  Shell(ShellBuilder shell_builder, AppContext app_context, LaunchOptions launch_options,
        std::filesystem::path data_folder)
      : context(std::move(app_context)),
        app(context, runtime, std::move(data_folder)),
        builder(std::move(shell_builder)),
        options(launch_options) {}

  AppContext context;
  TaskRuntime runtime;
  AppHandle app;
  ShellBuilder builder;
  LaunchOptions options;
  Origin page_origin;     // the only origin the view may show
  std::string entry_url;  // the first page of the window
  std::string window_label;
  WebKitWebContext* web_context = nullptr;
  WebKitUserContentManager* content = nullptr;
  WebKitUserContentFilterStore* filter_store = nullptr;
  // The private temporary folder that holds the lock, when no other could;
  // removed when the program ends.
  std::filesystem::path temporary_lock_folder;
  WebKitWebView* view = nullptr;
  GtkWidget* stack = nullptr;  // shows the view, or the message once the view has stopped
  GtkWidget* window = nullptr;
  // Counts the view's web processes; the answers to calls of an ended one are dropped.
  std::uint64_t page_generation = 0;
  RestartGuard restarts;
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
// Removes the temporary folder of the lock, once no web process uses it.
void remove_temporary_lock_folder(Shell& shell);
// Turns off the connections and name look-ups the view makes ahead of a load
// (link preconnect, DNS prefetch), which the locks above never see.
void forbid_speculative_connections(WebKitSettings* settings);
// Lets WebDriver drive the window's view.
void allow_automation(Shell& shell);
// Loads the page again when the view's web process ends, until it ends too
// often; then shows a message in place of the view.
void watch_web_process(Shell& shell);
// Closes the window on SIGTERM, SIGINT and SIGHUP, which ends the main loop.
void close_window_on_stop_signals(Shell& shell);
// After the main loop, the window and its view closed: lets the view's web
// process end before the program does, waiting a bounded time.
void wait_for_web_process_end();

}  // namespace harventa::app
