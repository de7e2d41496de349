#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "context/app_context.hpp"
#include "hooks/hooks.hpp"
#include "shell/shell_error.hpp"

namespace harventa::app {

struct LaunchOptions {
  // Let WebDriver drive the window (accepted by test builds only).
  bool automation = false;
  // Print the time from process start to the page's first render.
  bool trace_startup = false;
  // Where the loopback service and site listen, when not on the build's port.
  std::optional<std::uint16_t> service_port;
};

// The shell's configuration; created with its defaults (no command handled,
// no scheme of the program's own, an empty set-up).
struct ShellBuilder {
  InvokeHandler invoke_handler = [](AppHandle&, InvokeCall&) { return false; };
  std::vector<std::pair<std::string, UriSchemeHandler>> uri_schemes;
  SetupHook setup = [](AppHandle&) -> std::expected<void, SetupError> { return {}; };
};

// Opens the window `main` from the context, runs set-up and the GTK event
// loop; returns when the window is closed, at once for a stop signal before it
// opens, and when another launcher holds the data folder (after asking it to
// bring its window forward). Fails when no display can be opened.
std::expected<void, ShellError> run_shell(ShellBuilder builder, AppContext context,
                                          LaunchOptions options);

}  // namespace harventa::app
