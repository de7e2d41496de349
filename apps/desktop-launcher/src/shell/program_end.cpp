#include <glib-unix.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "harventa/core/platform/file_io.hpp"
#include "shell/shell_state.hpp"

namespace harventa::app {
namespace {

constexpr auto kWebProcessEndWait = std::chrono::seconds(2);
// /proc/<pid>/comm keeps the first 15 characters of the name.
constexpr std::string_view kWebProcessName = "WebKitWebProces";

gboolean on_stop_signal(gpointer data) {
  Shell& shell = *static_cast<Shell*>(data);
  if (shell.window != nullptr) gtk_widget_destroy(shell.window);
  return G_SOURCE_CONTINUE;
}

// A small file of /proc, read close-on-exec; empty when it cannot be read.
std::string proc_text(const std::filesystem::path& path) {
  return core::read_file_limited(path, 64 * 1024).value_or("");
}

// The live children of this process (of any of its threads) that run the web view's content.
std::vector<pid_t> web_processes() {
  std::vector<pid_t> found;
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
    std::istringstream children(proc_text(task.path() / "children"));
    for (pid_t child = 0; children >> child;) {
      const std::string folder = "/proc/" + std::to_string(child);
      std::string name = proc_text(folder + "/comm");
      if (name.ends_with('\n')) name.pop_back();
      const std::string stat = proc_text(folder + "/stat");
      const auto state_at = stat.rfind(')') + 2;
      const bool ended = state_at >= stat.size() || stat[state_at] == 'Z';
      if (name == kWebProcessName && !ended) found.push_back(child);
    }
  }
  return found;
}

}  // namespace

void close_window_on_stop_signals(Shell& shell) {
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) g_unix_signal_add(signal, on_stop_signal, &shell);
}

void wait_for_web_process_end() {
  struct Wait {
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    std::chrono::steady_clock::time_point deadline =
        std::chrono::steady_clock::now() + kWebProcessEndWait;
    std::vector<pid_t> running = web_processes();
  } wait;
  if (!wait.running.empty()) {
    // WebKit tells the process to end and reaps it on this loop.
    g_timeout_add(
        20,
        +[](gpointer data) -> gboolean {
          auto& waiting = *static_cast<Wait*>(data);
          waiting.running = web_processes();
          if (!waiting.running.empty() && std::chrono::steady_clock::now() < waiting.deadline) {
            return G_SOURCE_CONTINUE;
          }
          g_main_loop_quit(waiting.loop);
          return G_SOURCE_REMOVE;
        },
        &wait);
    g_main_loop_run(wait.loop);
  }
  g_main_loop_unref(wait.loop);
  // One still busy (software rendering compiles its shaders on the CPU) would
  // otherwise go on alone until its own watchdog aborts it.
  for (pid_t process : wait.running) {
    std::cerr << "[harventa] the web view's process still runs " << kWebProcessEndWait.count()
              << " s after its window closed: it is stopped\n";
    kill(process, SIGKILL);
  }
}

}  // namespace harventa::app
