#include <algorithm>
#include <iostream>
#include <string>

#include "harventa/core/hash.hpp"
#include "harventa/core/hex.hpp"
#include "shell/shell_state.hpp"

namespace harventa::app {
namespace {

constexpr int kPresentTimeoutMs = 10'000;

// The application's name on the session bus for one data folder: launchers
// on other data folders run beside it.
std::string application_id(const AppContext& context, const std::filesystem::path& data_folder) {
  const auto digest = core::sha256_bytes(std::string_view(data_folder.native()));
  return context.config.identifier + ".f" + core::hex_lower(std::span(digest.bytes).first(8));
}

// Where GApplication puts its objects for `id`.
std::string object_path(std::string id) {
  std::ranges::replace(id, '.', '/');
  std::ranges::replace(id, '-', '_');
  return "/" + id;
}

void on_activate(GApplication*, gpointer data) {
  const Shell& shell = *static_cast<const Shell*>(data);
  if (shell.window != nullptr) gtk_window_present(GTK_WINDOW(shell.window));
}

// Asks the launcher that holds the data folder to bring its window forward:
// nothing when it did, else the cause.
std::optional<std::string> present_running_window(const std::string& id) {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (bus == nullptr) {
    std::string cause = std::string("no session bus: ") + error->message;
    g_error_free(error);
    return cause;
  }
  GVariant* reply = g_dbus_connection_call_sync(
      bus, id.c_str(), object_path(id).c_str(), "org.freedesktop.Application", "Activate",
      g_variant_new("(a{sv})", nullptr), nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START,
      kPresentTimeoutMs, nullptr, &error);
  g_object_unref(bus);
  if (reply == nullptr) {
    g_dbus_error_strip_remote_error(error);
    std::string cause = error->message;
    g_error_free(error);
    return cause;
  }
  g_variant_unref(reply);
  return std::nullopt;
}

}  // namespace

void offer_window_to_later_starts(Shell& shell) {
  const auto id = application_id(shell.context, shell.app.data_folder());
  GApplication* application = g_application_new(id.c_str(), G_APPLICATION_DEFAULT_FLAGS);
  g_signal_connect(application, "activate", G_CALLBACK(on_activate), &shell);
  GError* error = nullptr;
  // Without a session bus it registers as a program of its own.
  if (!g_application_register(application, nullptr, &error)) {
    std::cerr << "[harventa] warning: a later start cannot bring the window forward: "
              << error->message << '\n';
    g_error_free(error);
    g_object_unref(application);
    return;
  }
  if (g_application_get_is_remote(application)) {
    std::cerr << "[harventa] warning: a later start cannot bring the window forward: " << id
              << " is taken on the session bus\n";
    g_object_unref(application);
    return;
  }
  shell.application = application;
}

void hand_over_to_running_launcher(const AppContext& context, const std::filesystem::path& folder,
                                   std::optional<pid_t> holder) {
  std::string line = "[harventa] HARVENTA DESKTOP already runs on the data folder " +
                     folder.string() + " as " +
                     (holder ? "process " + std::to_string(*holder) : "another process");
  if (auto cause = present_running_window(application_id(context, folder))) {
    line += "; its window cannot be brought forward: " + *cause;
  } else {
    line += ": its window is brought forward";
  }
  std::cerr << line << std::endl;
}

}  // namespace harventa::app
