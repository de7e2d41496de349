// The bare platform beside which the launcher's web view figures are measured:
// one GTK window of the launcher's size with one WebKitGTK view, nothing else.
// It shows the files of a folder under the scheme "bare" (the built page), the
// files of another folder under the media scheme, runs a user script before
// the page's own (a stand-in for the native bridge) and lets WebKitWebDriver
// drive it. --trace-startup prints the first render as the launcher's switch does.
//
//   harventa-bare-webview [--automation] [--trace-startup] PAGE_DIR MEDIA_DIR USER_SCRIPT
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "shell/painting.hpp"
#include "shell/startup_trace.hpp"

namespace {

struct Bare {
  std::string page_dir;
  std::string media_dir;
  WebKitWebView* view = nullptr;
};

std::string content_type_of(std::string_view path) {
  const auto ends = [&](std::string_view tail) { return path.ends_with(tail); };
  if (ends(".html")) return "text/html";
  if (ends(".js")) return "text/javascript";
  if (ends(".css")) return "text/css";
  if (ends(".png")) return "image/png";
  if (ends(".jpg") || ends(".jpeg")) return "image/jpeg";
  if (ends(".webp")) return "image/webp";
  return "application/octet-stream";
}

bool read_file(const std::string& path, std::string& out) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  out.assign(std::istreambuf_iterator<char>(file), {});
  return true;
}

// Serves the file `folder` + `path`; a path that climbs out of the folder is not found.
void serve_file(WebKitURISchemeRequest* request, const std::string& folder,
                const std::string& path) {
  std::string body;
  if (path.find("..") != std::string::npos || !read_file(folder + path, body)) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  GBytes* bytes = g_bytes_new(body.data(), body.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(body.size()),
                                   content_type_of(path).c_str());
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

void register_scheme(WebKitWebContext* context, const char* scheme,
                     WebKitURISchemeRequestCallback serve, gpointer data) {
  webkit_web_context_register_uri_scheme(context, scheme, serve, data, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
}

WebKitWebView* hand_over_view(WebKitAutomationSession*, gpointer data) {
  return static_cast<Bare*>(data)->view;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  g_signal_connect(session, "create-web-view", G_CALLBACK(hand_over_view), data);
}

}  // namespace

int main(int argc, char** argv) {
  bool automation = false;
  bool trace_startup = false;
  std::vector<std::string> paths;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--automation") == 0) {
      automation = true;
    } else if (std::strcmp(argv[i], "--trace-startup") == 0) {
      trace_startup = true;
    } else {
      paths.emplace_back(argv[i]);
    }
  }
  if (paths.size() != 3) {
    std::cerr << "usage: harventa-bare-webview [--automation] [--trace-startup] PAGE_DIR MEDIA_DIR "
                 "USER_SCRIPT\n";
    return 2;
  }
  std::string script;
  if (!read_file(paths[2], script)) {
    std::cerr << "harventa-bare-webview: cannot read " << paths[2] << "\n";
    return 1;
  }
  gtk_init(nullptr, nullptr);
  // The same painting as the launcher's on this machine, so that the two compare fairly.
  harventa::app::choose_painting();
  Bare bare{paths[0], paths[1]};

  WebKitWebContext* context = webkit_web_context_new();
  register_scheme(
      context, "bare",
      +[](WebKitURISchemeRequest* request, gpointer data) {
        serve_file(request, static_cast<Bare*>(data)->page_dir,
                   webkit_uri_scheme_request_get_path(request));
      },
      &bare);
  register_scheme(
      context, "hvtmedia",
      +[](WebKitURISchemeRequest* request, gpointer data) {
        // hvtmedia://localhost/media/NAME is the file NAME of the media folder.
        std::string path = webkit_uri_scheme_request_get_path(request);
        if (path.starts_with("/media/")) path.erase(0, std::strlen("/media"));
        serve_file(request, static_cast<Bare*>(data)->media_dir, path);
      },
      &bare);
  if (automation) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), &bare);
  }

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  if (harventa::app::paints_on_cpu()) harventa::app::mark_cpu_painting(content);
  WebKitUserScript* bridge =
      webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, bridge);
  webkit_user_script_unref(bridge);
  bare.view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                           "user-content-manager", content,
                                           "is-controlled-by-automation", automation, nullptr));

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(bare.view));
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  // The view's close (WebDriver's end of session closes it) closes the window, as in the launcher.
  g_signal_connect_swapped(bare.view, "close", G_CALLBACK(gtk_widget_destroy), window);
  gtk_widget_show_all(window);
  webkit_web_view_load_uri(bare.view, "bare://page/index.html");
  if (trace_startup) harventa::app::trace_first_render(bare.view);
  gtk_main();
  return 0;
}
