/*
 * Takes the launcher from a started process to a running window, then down again in order.
 * run_shell first settles the session bus, GTK and the hold on the data folder, and leaves early
 * when this start should end. It then gathers the state in one Shell, which the signal handlers
 * reach by pointer. The entry page loads after set-up has passed and, outside development builds,
 * once the network lock is ready. Closing the window ends the main loop, and the closing steps
 * follow.
 */
#include "shell/shell.hpp"

#include <iostream>

#include "context/build_settings.hpp"
#include "folders/data_folder.hpp"
#include "harventa/core/platform/application_data_folder.hpp"
#include "harventa/core/platform/stop_signals.hpp"
#include "harventa/core/stop_program.hpp"
#include "shell/painting.hpp"
#include "shell/shell_state.hpp"
#include "shell/startup_trace.hpp"

namespace harventa::app {
namespace {

// A size that is missing or cannot be decoded is skipped; the warning comes only when none is
// left.
void set_window_icons(const Shell& shell) {
  GList* icons = nullptr;
  for (const char* path : {"/32x32.png", "/128x128.png", "/128x128@2x.png"}) {
    const auto png = shell.context.icons.get(path);
    if (!png) continue;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    if (gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png->data()), png->size(),
                                nullptr) &&
        gdk_pixbuf_loader_close(loader, nullptr)) {
      // The loader owns its pixbuf, so the list takes its own reference before the loader goes.
      icons = g_list_append(icons, g_object_ref(gdk_pixbuf_loader_get_pixbuf(loader)));
    }
    g_object_unref(loader);
  }
  if (icons == nullptr) {
    std::cerr << "[harventa] warning: the window icon cannot be loaded\n";
    return;
  }
  gtk_window_set_icon_list(GTK_WINDOW(shell.window), icons);
  // GTK holds its own references to the icons by now.
  g_list_free_full(icons, g_object_unref);
}

// WebKit keeps its storage inside the program's private folders.
WebKitWebContext* new_web_context(const std::filesystem::path& data_folder) {
  const std::string data = data_folder / "webkit";
  const std::string cache = cache_folder(data_folder) / "webkit";
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
      "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
  g_object_unref(manager);
  return context;
}

// Schemes and bridge are installed before the view exists, so the first page already finds them.
void create_view(Shell& shell) {
  shell.web_context = new_web_context(shell.app.data_folder());
  shell.content = webkit_user_content_manager_new();
  if (paints_on_cpu()) mark_cpu_painting(shell.content);
  register_uri_schemes(shell);
  install_invoke_bridge(shell);
  if (shell.options.automation) allow_automation(shell);

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, kDevFrontend);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  forbid_speculative_connections(settings);
  // Context, content manager and automation flag can be given only at construction, not set on a
  // finished view.
  shell.view = WEBKIT_WEB_VIEW(g_object_new(
      WEBKIT_TYPE_WEB_VIEW, "web-context", shell.web_context, "user-content-manager", shell.content,
      "settings", settings, "is-controlled-by-automation", shell.options.automation, nullptr));
  g_object_unref(settings);
  install_navigation_lock(shell);
  watch_web_process(shell);
}

// The view goes with its window; the main loop ends.
void on_window_destroyed(GtkWidget*, gpointer data) {
  // The cleared view tells load_entry_page to load nothing if the network lock becomes ready after
  // this.
  Shell& shell = *static_cast<Shell*>(data);
  shell.window = nullptr;
  shell.stack = nullptr;
  shell.view = nullptr;
  gtk_main_quit();
}

void create_window(Shell& shell, const WindowConfig& config) {
  shell.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* window = GTK_WINDOW(shell.window);
  gtk_window_set_title(window, config.title.c_str());
  gtk_window_set_default_size(window, config.width, config.height);
  gtk_window_set_resizable(window, config.resizable);
  GdkGeometry limits{};
  limits.min_width = config.min_width;
  limits.min_height = config.min_height;
  // Only the minimum size is flagged, so GTK ignores the zeroed fields of `limits`.
  gtk_window_set_geometry_hints(window, nullptr, &limits, GDK_HINT_MIN_SIZE);
  if (config.centered) gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  set_window_icons(shell);
  shell.stack = gtk_stack_new();
  gtk_container_add(GTK_CONTAINER(shell.stack), GTK_WIDGET(shell.view));
  gtk_container_add(GTK_CONTAINER(window), shell.stack);
  g_signal_connect(shell.window, "destroy", G_CALLBACK(on_window_destroyed), &shell);
  // Swapped, so a page that closes itself destroys the window and passes through
  // on_window_destroyed.
  g_signal_connect_swapped(shell.view, "close", G_CALLBACK(gtk_widget_destroy), shell.window);
  gtk_widget_show_all(shell.window);
}

void load_entry_page(Shell& shell) {
  if (shell.view == nullptr) return;  // the window was closed first
  webkit_web_view_load_uri(shell.view, shell.entry_url.c_str());
  if (shell.options.trace_startup) trace_first_render(shell.view);
}

}  // namespace

std::expected<void, ShellError> run_shell(ShellBuilder builder, AppContext context,
                                          LaunchOptions options) {
  if (context.config.windows.empty()) return std::unexpected(ShellError::no_window());
  // Set before GTK starts, because GDK derives the window's class from it.
  g_set_prgname(context.config.identifier.c_str());
  // Before GTK, whose accessibility bridge would wait on a silent bus for good.
  auto bus = connect_session_bus();
  if (!bus && bus.error().kind == BusError::Kind::Stopped) return {};
  // Without a bus, or after a refusal, the start goes on and the steps below receive the error in
  // `bus`.
  if (!bus && bus.error().kind == BusError::Kind::NoAnswer) turn_off_session_bus();
  if (!gtk_init_check(nullptr, nullptr)) return std::unexpected(ShellError::no_display());
  auto folder = core::application_data_folder();
  if (!folder) return std::unexpected(ShellError::data_folder(std::move(folder.error())));
  // Only borrows `bus`, which the next step takes over. An empty result means this start is done,
  // which counts as success.
  auto lock = hold_or_hand_over(context, *folder, bus);
  if (!lock) return {};
  auto name = take_launcher_name(context, *folder, std::move(bus));
  if (!name) return {};
  // Private before the view exists: WebKit keeps the page's storage there.
  if (auto prepared = prepare_data_folder(*folder); !prepared) {
    return std::unexpected(ShellError::data_folder(std::move(prepared.error())));
  }
  // Stopped before there is anything to close.
  if (core::stop_requested()) return {};
  // Lives until the process ends: the hooks and the runtime's threads use it.
  auto& shell = *new Shell(std::move(builder), std::move(context), options,
                           {std::move(*folder), std::move(*lock)}, std::move(*name));
  hold_data_folder_made_again(shell);
  // `context` was moved into the shell, so the configuration is read from there; front() relies on
  // the check for an empty list above.
  const WindowConfig& window = shell.context.config.windows.front();
  shell.window_label = window.label;
  if constexpr (kDevFrontend) {
    shell.entry_url = shell.context.config.dev_url;
    shell.page_origin = *parse_origin(shell.entry_url);
  } else {
    shell.entry_url = app_url("/" + window.url);
    shell.page_origin = app_origin();
  }

  // Must precede create_view, which asks paints_on_cpu() while building the view.
  choose_painting();
  create_view(shell);
  create_window(shell, window);
  offer_window_to_later_starts(shell);
  close_window_on_stop_signals(shell);
  // Runs with the window already shown but before the entry page is requested.
  if (auto ready = shell.builder.setup(shell.app); !ready) {
    core::stop_program("error while setting up HARVENTA DESKTOP: " +
                       describe_setup_error(ready.error()));
  }
  // The lock blocks http, so a development page served that way could not load under it; other
  // builds load from the lock's callback.
  if constexpr (kDevFrontend) {
    load_entry_page(shell);
  } else {
    install_network_lock(shell, load_entry_page);
  }
  gtk_main();
  // Set before the closing steps, so that they start nothing new. The wait for the web process
  // precedes end_network_lock, which requires that no web process still uses the lock.
  shell.ending = true;
  give_up_launcher_name(shell);
  wait_for_web_process_end();
  end_network_lock(shell);
  return {};
}

}  // namespace harventa::app
