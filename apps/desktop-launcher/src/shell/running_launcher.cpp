/*
 * Lets one launcher own a name on the session bus, so that a later start can bring its window
 * forward instead of running beside it. take_launcher_name asks for the name first; its empty
 * result means that this start does not go on, because the name's owner was called on or a stop
 * signal came. A start that gets the name then registers an object whose Activate method presents
 * the window, and give_up_launcher_name withdraws both at the end. The bus connection in
 * shell.name links these steps: while it is null, the later two do nothing.
 */
#include <iostream>

#include "shell/session_bus.hpp"
#include "shell/shell_state.hpp"

namespace harventa::app {
namespace {

// RequestName's answer when another connection owns the name and the request
// asked not to wait in its queue.
constexpr guint32 kNameExists = 3;

constexpr const char* kWindowObjectXml =
    "<node><interface name='org.freedesktop.Application'>"
    "<method name='Activate'><arg type='a{sv}' name='platform_data' direction='in'/></method>"
    "</interface></node>";

void on_activate(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                 GVariant*, GDBusMethodInvocation* invocation, gpointer data) {
  const Shell& shell = *static_cast<const Shell*>(data);
  if (shell.window == nullptr) {
    // The launcher is ending: the start that asks runs in its place.
    g_dbus_method_invocation_return_error_literal(invocation, G_DBUS_ERROR, G_DBUS_ERROR_FAILED,
                                                  "its window has closed");
    return;
  }
  gtk_window_present(GTK_WINDOW(shell.window));
  // Activate declares no output, so a null value sends the empty reply that the caller waits for.
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

void warn_window_not_offered(const std::string& cause) {
  std::cerr << "[harventa] warning: a later start cannot bring the window forward: " << cause
            << '\n';
}

// The start goes on without a name, unless a stop signal came.
std::optional<LauncherName> without_name(LauncherName name, const BusError& error) {
  if (error.kind == BusError::Kind::Stopped) return std::nullopt;
  std::string cause = error.text;
  // Only a silent bus is turned off for the whole process, as other users of it would wait in vain
  // too; a refusal or a missing bus just costs the name.
  if (error.kind == BusError::Kind::NoAnswer) {
    turn_off_session_bus();
    cause += "; it is not used in this run";
  }
  warn_window_not_offered(cause);
  return name;
}

}  // namespace

std::optional<LauncherName> take_launcher_name(const AppContext& context,
                                               const std::filesystem::path& folder,
                                               SessionBus bus) {
  LauncherName name{.id = launcher_name_id(context.config.identifier, folder)};
  if (!bus) return without_name(std::move(name), bus.error());
  // DO_NOT_QUEUE makes the bus answer at once when the name is taken, instead of lining this
  // connection up as the next owner.
  auto answer =
      call_bus_daemon(bus->get(), "RequestName",
                      g_variant_new("(su)", name.id.c_str(), G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE));
  if (!answer) return without_name(std::move(name), answer.error());
  guint32 result = 0;
  // g_variant_get needs a matching type, so the shape is checked first; a reply of another shape
  // leaves 0, which is not read as kNameExists.
  if (g_variant_is_of_type(*answer, G_VARIANT_TYPE("(u)"))) g_variant_get(*answer, "(u)", &result);
  g_variant_unref(*answer);
  if (result == kNameExists) {
    hand_over_to_name_owner(bus->get(), folder, name.id);
    return std::nullopt;
  }
  // The connection moves into the returned name, because the bus ties a name to the connection
  // that asked for it and frees it when that closes.
  name.bus = bus->release();
  return name;
}

void offer_window_to_later_starts(Shell& shell) {
  LauncherName& name = shell.name;
  if (name.bus == nullptr) return;
  static const GDBusInterfaceVTable calls{on_activate, nullptr, nullptr, {}};
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kWindowObjectXml, nullptr);
  GError* error = nullptr;
  name.window_object =
      g_dbus_connection_register_object(name.bus, launcher_object_path(name.id).c_str(),
                                        node->interfaces[0], &calls, &shell, nullptr, &error);
  // The registration holds its own reference to the interface description, so the parsed node can
  // go whether or not it succeeded.
  g_dbus_node_info_unref(node);
  // Zero is GIO's sign of failure, with the error set. The name stays held; only the window cannot
  // be raised.
  if (name.window_object == 0) {
    warn_window_not_offered(error->message);
    g_error_free(error);
  }
}

void give_up_launcher_name(Shell& shell) {
  LauncherName& name = shell.name;
  if (name.bus == nullptr) return;
  if (name.window_object != 0) g_dbus_connection_unregister_object(name.bus, name.window_object);
  // Zero marks the object as gone, so a second call does not unregister it again.
  name.window_object = 0;
  // Not waited for: the end does not hang on the bus.
  send_to_bus_daemon(name.bus, "ReleaseName", g_variant_new("(s)", name.id.c_str()));
}

}  // namespace harventa::app
