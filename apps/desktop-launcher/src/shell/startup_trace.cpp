#include "shell/startup_trace.hpp"

#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <sstream>
#include <string>

namespace harventa::app {
namespace {

// Milliseconds since the process started, from the kernel's start time.
double ms_since_process_start() {
  std::string text;
  if (FILE* stat = std::fopen("/proc/self/stat", "re")) {
    char buffer[1024];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, stat)) > 0;) {
      text.append(buffer, got);
    }
    std::fclose(stat);
  }
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  for (int i = 3; i <= 22; ++i) fields >> field;  // field 22: start time in clock ticks
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  const double started_ms = std::stod(field) * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
  return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6 -
         started_ms;
}

// A view that shows nothing for this long (its process ended again) is no longer watched.
constexpr auto kGiveUpAfter = std::chrono::seconds(60);

// One wait for the render; holds the view until it has printed or given up.
struct RenderTrace {
  WebKitWebView* view;
  std::optional<std::chrono::steady_clock::time_point> ended;  // none: since process start
  std::chrono::steady_clock::time_point give_up = std::chrono::steady_clock::now() + kGiveUpAfter;
};

void poll_root(RenderTrace* trace);

void print_render(const RenderTrace& trace) {
  if (!trace.ended) {
    std::fprintf(stderr, "[harventa] first render %.0f ms after process start\n",
                 ms_since_process_start());
    return;
  }
  const std::chrono::duration<double, std::milli> took =
      std::chrono::steady_clock::now() - *trace.ended;
  std::fprintf(stderr, "[harventa] page shown again %.0f ms after the web view's process ended\n",
               took.count());
}

void on_root_checked(GObject* view, GAsyncResult* result, gpointer data) {
  auto* trace = static_cast<RenderTrace*>(data);
  JSCValue* value =
      webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
  const bool rendered = value != nullptr && jsc_value_to_boolean(value);
  if (value != nullptr) g_object_unref(value);
  if (rendered || std::chrono::steady_clock::now() > trace->give_up) {
    if (rendered) print_render(*trace);
    g_object_unref(trace->view);
    delete trace;
    return;
  }
  g_timeout_add(
      2,
      +[](gpointer p) -> gboolean {
        poll_root(static_cast<RenderTrace*>(p));
        return G_SOURCE_REMOVE;
      },
      trace);
}

void poll_root(RenderTrace* trace) {
  constexpr const char* kRendered =
      "(() => { const root = document.getElementById('root');"
      " return root !== null && root.childElementCount > 0; })()";
  webkit_web_view_evaluate_javascript(trace->view, kRendered, -1, nullptr, nullptr, nullptr,
                                      on_root_checked, trace);
}

}  // namespace

void trace_first_render(WebKitWebView* view) {
  poll_root(new RenderTrace{WEBKIT_WEB_VIEW(g_object_ref(view)), std::nullopt});
}

void trace_render_again(WebKitWebView* view, std::chrono::steady_clock::time_point ended) {
  poll_root(new RenderTrace{WEBKIT_WEB_VIEW(g_object_ref(view)), ended});
}

}  // namespace harventa::app
