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

// The program's run routine with its own hooks.
void run(LaunchOptions options);

}  // namespace harventa::app
