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
// runs the shell with it. Returns when the event loop has ended normally.
// A write to a closed pipe fails instead of ending the process.
void run_with(RunHooks hooks, LaunchOptions options);

// What set-up builds: the web account on the service, or the demo configuration.
enum class Configuration { web_account, demo };

// The program's run routine with its own hooks.
void run(LaunchOptions options, Configuration configuration);

// The process entry of the launchers: reads the switches, runs, and ends the
// process (status 2 for a switch it does not take).
int launcher_main(int argc, char** argv, Configuration configuration);

}  // namespace harventa::app
