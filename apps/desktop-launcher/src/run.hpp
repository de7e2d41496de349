#pragma once

#include <functional>

#include "shell/shell.hpp"

namespace harventa::app {

struct RunHooks {
  InvokeHandler invoke_handler;
  UriSchemeHandler media_handler;
  SetupHook setup;
  std::function<AppContext()> build_context;
};

// Installs the hooks, builds the context on a thread with an 8 MiB stack and
// runs the shell with it. Returns when the event loop has ended normally, at
// once for a stop signal before the window exists, and when another launcher
// runs on the data folder (after asking it to bring its window forward).
// A write to a closed pipe fails instead of ending the process; SIGTERM,
// SIGINT and SIGHUP close the window instead.
void run_with(RunHooks hooks, LaunchOptions options);

// What set-up builds: the web account on the service, or the demo configuration.
enum class Configuration { web_account, demo };

// The program's run routine with its own hooks.
void run(LaunchOptions options, Configuration configuration);

// The process entry of the launchers: catches the stop signals, reads the
// switches, runs, and ends the process: status 0 after a run, a stop, or a
// hand-over to the launcher already running on the data folder; 2 for a
// switch it does not take.
int launcher_main(int argc, char** argv, Configuration configuration);

}  // namespace harventa::app
