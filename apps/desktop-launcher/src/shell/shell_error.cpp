/*
 * Turns the reason a shell did not open into one line of text.
 */
#include "shell/shell_error.hpp"

namespace harventa::app {

std::string describe_shell_error(const ShellError& error) {
  switch (error.kind) {
    case ShellError::Kind::NoWindow:
      return "the configuration has no window";
    case ShellError::Kind::NoDisplay:
      return "cannot open a display (set DISPLAY or WAYLAND_DISPLAY)";
    case ShellError::Kind::DataFolder:
      return core::describe_platform_error(error.platform);
  }
  // Reached only by a value outside the enum; each named kind returns above.
  return {};
}

}  // namespace harventa::app
