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

// A view that shows nothing or never comes to rest for this long (its process ended again) is no
// longer watched.
constexpr auto kGiveUpAfter = std::chrono::seconds(60);

// What a trace waits for: the first content in #root, then (at the start only) the page at rest.
enum class Mark { render, settled };

// One wait for the marks; holds the view until it has printed the last or given up.
struct RenderTrace {
  WebKitWebView* view;
  std::optional<std::chrono::steady_clock::time_point> ended;  // none: since process start
  Mark awaited = Mark::render;
  std::chrono::steady_clock::time_point give_up = std::chrono::steady_clock::now() + kGiveUpAfter;
};

void poll_page(RenderTrace* trace);

void print_mark(const RenderTrace& trace) {
  if (trace.awaited == Mark::settled) {
    std::fprintf(stderr, "[harventa] page settled %.0f ms after process start\n",
                 ms_since_process_start());
    return;
  }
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

void on_page_checked(GObject* view, GAsyncResult* result, gpointer data) {
  auto* trace = static_cast<RenderTrace*>(data);
  JSCValue* value =
      webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
  const bool reached = value != nullptr && jsc_value_to_boolean(value);
  if (value != nullptr) g_object_unref(value);
  if (reached) print_mark(*trace);
  if (reached && trace->awaited == Mark::render && !trace->ended) {
    trace->awaited = Mark::settled;
  } else if (reached || std::chrono::steady_clock::now() > trace->give_up) {
    g_object_unref(trace->view);
    delete trace;
    return;
  }
  g_timeout_add(
      2,
      +[](gpointer p) -> gboolean {
        poll_page(static_cast<RenderTrace*>(p));
        return G_SOURCE_REMOVE;
      },
      trace);
}

void poll_page(RenderTrace* trace) {
  constexpr const char* kRendered =
      "const root = document.getElementById('root');"
      " return root !== null && root.childElementCount > 0;";
  // Loaded with its fonts and the images in view, no region loading, and painted so.
  constexpr const char* kSettled =
      "const inView = (image) => { const box = image.getBoundingClientRect();"
      " return box.bottom > 0 && box.right > 0"
      " && box.top < innerHeight && box.left < innerWidth; };"
      " const atRest = () => document.readyState === 'complete'"
      " && document.fonts.status === 'loaded'"
      " && document.querySelector('[aria-busy=\"true\"]') === null"
      " && Array.from(document.images).every((image) => image.complete || !inView(image));"
      " if (!atRest()) return false;"
      " await new Promise((painted) =>"
      " requestAnimationFrame(() => requestAnimationFrame(painted)));"
      " return atRest();";
  webkit_web_view_call_async_javascript_function(
      trace->view, trace->awaited == Mark::render ? kRendered : kSettled, -1, nullptr, nullptr,
      nullptr, nullptr, on_page_checked, trace);
}

}  // namespace

void trace_first_render(WebKitWebView* view) {
  poll_page(new RenderTrace{WEBKIT_WEB_VIEW(g_object_ref(view)), std::nullopt});
}

void trace_render_again(WebKitWebView* view, std::chrono::steady_clock::time_point ended) {
  poll_page(new RenderTrace{WEBKIT_WEB_VIEW(g_object_ref(view)), ended});
}

}  // namespace harventa::app
