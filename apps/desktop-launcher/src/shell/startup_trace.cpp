#include "shell/startup_trace.hpp"

#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace harventa::app {
namespace {

// Milliseconds since the process started, from the kernel's start time.
double ms_since_process_start() {
  std::ifstream stat("/proc/self/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  for (int i = 3; i <= 22; ++i) fields >> field;  // field 22: start time in clock ticks
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  const double started_ms = std::stod(field) * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
  return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6 -
         started_ms;
}

void poll_root(WebKitWebView* view);

void on_root_checked(GObject* view, GAsyncResult* result, gpointer) {
  JSCValue* value =
      webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
  const bool rendered = value != nullptr && jsc_value_to_boolean(value);
  if (value != nullptr) g_object_unref(value);
  if (rendered) {
    std::fprintf(stderr, "[harventa] first render %.0f ms after process start\n",
                 ms_since_process_start());
    return;
  }
  g_timeout_add(
      2,
      +[](gpointer p) -> gboolean {
        poll_root(static_cast<WebKitWebView*>(p));
        return G_SOURCE_REMOVE;
      },
      view);
}

void poll_root(WebKitWebView* view) {
  constexpr const char* kRendered =
      "(() => { const root = document.getElementById('root');"
      " return root !== null && root.childElementCount > 0; })()";
  webkit_web_view_evaluate_javascript(view, kRendered, -1, nullptr, nullptr, nullptr,
                                      on_root_checked, nullptr);
}

}  // namespace

void trace_first_render(WebKitWebView* view) { poll_root(view); }

}  // namespace harventa::app
