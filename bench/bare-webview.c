// The bare platform beside the launcher: a GTK window with one WebKitGTK view
// showing the launcher's built page from its folder, nothing else. Prints when
// the page has first rendered into #root, in ms after the process started.
#include <gtk/gtk.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

// Gives -1 when the stat line cannot be read.
static double ms_since_process_start(void) {
  char text[4096] = {0};
  FILE* stat = fopen("/proc/self/stat", "r");
  if (!stat || !fgets(text, sizeof text, stat)) return -1;
  fclose(stat);
  // The command name may itself hold spaces or parentheses, so fields are counted from the last
  // ')'; two characters on is field 3.
  const char* field = strrchr(text, ')') + 2;
  // Nineteen steps lead from field 3 to field 22, the start time in clock ticks since boot.
  for (int i = 3; i < 22; ++i) field = strchr(field, ' ') + 1;
  struct timespec now;
  // This clock counts from boot too, suspends included. At 100 ticks a second, a start field of
  // 5000 is 50000 ms, so a reading of 50.32 s gives 320 ms.
  clock_gettime(CLOCK_BOOTTIME, &now);
  return now.tv_sec * 1000.0 + now.tv_nsec / 1e6 - strtod(field, NULL) * 1000.0 / sysconf(_SC_CLK_TCK);
}

static void poll_root(WebKitWebView* view);

static gboolean poll_again(gpointer view) {
  poll_root(view);
  // Runs once per timeout; on_checked sets the next one when the answer is in.
  return G_SOURCE_REMOVE;
}

static void on_checked(GObject* view, GAsyncResult* result, gpointer data) {
  (void)data;
  JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, NULL);
  // A failed evaluation gives NULL and counts as not rendered, so polling goes on.
  gboolean rendered = value && jsc_value_to_boolean(value);
  if (value) g_object_unref(value);
  if (rendered) {
    fprintf(stderr, "first render %.0f ms after process start\n", ms_since_process_start());
    return;
  }
  // Set only after an answer, so one check at a time is in flight; the printed time can be late by
  // this gap and a round trip.
  g_timeout_add(2, poll_again, view);
}

static void poll_root(WebKitWebView* view) {
  webkit_web_view_evaluate_javascript(
      view, "(() => { const r = document.getElementById('root'); return r !== null && r.childElementCount > 0; })()",
      -1, NULL, NULL, NULL, on_checked, NULL);
}

static const char* page_folder;

// bare://page/PATH answers the file PATH of the page's folder.
static void serve_page_file(WebKitURISchemeRequest* request, gpointer data) {
  (void)data;
  const char* path = webkit_uri_scheme_request_get_path(request);
  // The request path brings its own leading slash, which g_build_filename merges: "dist" and
  // "/index.html" give "dist/index.html".
  gchar* file = g_build_filename(page_folder, path, NULL);
  gchar* bytes = NULL;
  gsize size = 0;
  GError* error = NULL;
  if (!g_file_get_contents(file, &bytes, &size, &error)) {
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
  } else {
    const char* type = g_str_has_suffix(path, ".js")    ? "text/javascript"
                       : g_str_has_suffix(path, ".css") ? "text/css"
                                                        : "text/html";
    // The stream takes over the bytes and releases them with g_free, so only the file name is
    // freed below.
    GInputStream* stream = g_memory_input_stream_new_from_data(bytes, (gssize)size, g_free);
    webkit_uri_scheme_request_finish(request, stream, (gint64)size, type);
    g_object_unref(stream);
  }
  g_free(file);
}

int main(int argc, char** argv) {
  // Takes the options GTK knows out of argv, so the count is checked after it.
  gtk_init(&argc, &argv);
  if (argc != 2) {
    fprintf(stderr, "usage: bare-webview PAGE_FOLDER\n");
    return 2;
  }
  page_folder = argv[1];
  WebKitWebContext* context = webkit_web_context_get_default();
  webkit_web_context_register_uri_scheme(context, "bare", serve_page_file, NULL, NULL);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, "bare");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "bare");
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
  WebKitWebView* view = WEBKIT_WEB_VIEW(webkit_web_view_new());
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  webkit_web_view_load_uri(view, "bare://page/index.html");
  gtk_widget_show_all(window);
  // The answers arrive once gtk_main runs; a check made before #root exists just yields false.
  poll_root(view);
  gtk_main();
  return 0;
}
