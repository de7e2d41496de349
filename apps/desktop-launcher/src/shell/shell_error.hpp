#pragma once

#include <string>
#include <utility>

#include "harventa/core/platform/platform_error.hpp"

namespace harventa::app {

// Why the shell could not open its window.
struct ShellError {
  enum class Kind {
    NoWindow,    // the configuration names no window
    NoDisplay,   // GTK found no display to open
    DataFolder,  // the data folder cannot be made private
  };
  Kind kind;
  core::PlatformError platform;  // DataFolder

  static ShellError no_window() { return {Kind::NoWindow, {}}; }
  static ShellError no_display() { return {Kind::NoDisplay, {}}; }
  static ShellError data_folder(core::PlatformError error) {
    return {Kind::DataFolder, std::move(error)};
  }

  friend bool operator==(const ShellError&, const ShellError&) = default;
};

std::string describe_shell_error(const ShellError& error);

}  // namespace harventa::app
