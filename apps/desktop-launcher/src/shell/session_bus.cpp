#include "shell/session_bus.hpp"

#include <glib-unix.h>

#include <memory>

#include "harventa/core/platform/process_environment.hpp"
#include "harventa/core/platform/stop_signals.hpp"

namespace harventa::app {
namespace {

// A session bus answers within milliseconds, a busy one within a fraction of
// a second; a stopped or wedged one never does, and a start must not wait on
// it for long.
constexpr std::chrono::seconds kBusWait{3};

// The bus itself: its name, also that of its interface, and its object.
constexpr const char* kBusDaemon = "org.freedesktop.DBus";
constexpr const char* kBusDaemonPath = "/org/freedesktop/DBus";

// One step's answer, shared with its callback: a step given up on may still
// answer later, or never.
struct Answer {
  bool answered = false;
  GDBusConnection* connection = nullptr;
  GVariant* reply = nullptr;
  GError* error = nullptr;

  ~Answer() {
    if (connection != nullptr) g_object_unref(connection);
    if (reply != nullptr) g_variant_unref(reply);
    if (error != nullptr) g_error_free(error);
  }
};
using SharedAnswer = std::shared_ptr<Answer>;

void on_connected(GObject*, GAsyncResult* result, gpointer data) {
  const std::unique_ptr<SharedAnswer> answer(static_cast<SharedAnswer*>(data));
  (*answer)->connection = g_dbus_connection_new_for_address_finish(result, &(*answer)->error);
  (*answer)->answered = true;
}

void on_replied(GObject* bus, GAsyncResult* result, gpointer data) {
  const std::unique_ptr<SharedAnswer> answer(static_cast<SharedAnswer*>(data));
  (*answer)->reply =
      g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &(*answer)->error);
  (*answer)->answered = true;
}

gboolean set_flag(gpointer flag) {
  *static_cast<bool*>(flag) = true;
  return G_SOURCE_REMOVE;
}

gboolean set_flag_on_stop(gint, GIOCondition, gpointer flag) { return set_flag(flag); }

enum class Waited { Done, TimedOut, Stopped };

// Runs the main loop until `done` holds, `limit` has passed or a stop signal
// has come.
Waited run_until(const bool& done, std::chrono::milliseconds limit) {
  bool timed_out = false;
  bool stopped = core::stop_requested().has_value();
  GSource* timer = g_timeout_source_new(static_cast<guint>(limit.count()));
  g_source_set_callback(timer, set_flag, &timed_out, nullptr);
  g_source_attach(timer, nullptr);
  GSource* stops = nullptr;
  if (const int descriptor = core::stop_signal_descriptor(); descriptor >= 0) {
    stops = g_unix_fd_source_new(descriptor, G_IO_IN);
    g_source_set_callback(stops, G_SOURCE_FUNC(set_flag_on_stop), &stopped, nullptr);
    g_source_attach(stops, nullptr);
  }
  while (!done && !timed_out && !stopped) g_main_context_iteration(nullptr, TRUE);
  for (GSource* source : {timer, stops}) {
    if (source == nullptr) continue;
    g_source_destroy(source);
    g_source_unref(source);
  }
  if (stopped) return Waited::Stopped;
  return done ? Waited::Done : Waited::TimedOut;
}

// The session bus's address. Where none is set, GIO looks for the user's bus
// and else starts one for the display (dbus-launch): a program of the
// session, which must end when the session's signals tell it to. The address
// found is then kept for this process's libraries, which would each look
// again and might start a bus of their own.
std::expected<std::string, BusError> session_bus_address() {
  constexpr const char* kAddressVariable = "DBUS_SESSION_BUS_ADDRESS";
  const char* set = g_getenv(kAddressVariable);
  const bool was_set = set != nullptr && *set != '\0';
  GError* error = nullptr;
  gchar* address = nullptr;
  {
    const core::StopSignalsUnblocked for_the_bus_started;
    address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  }
  if (address == nullptr) {
    auto failure = BusError::no_bus(std::string("no session bus: ") + error->message);
    g_error_free(error);
    return std::unexpected(std::move(failure));
  }
  std::string found(address);
  g_free(address);
  if (!was_set) core::set_variable_for_this_process(kAddressVariable, found);
  return found;
}

// Waits for `answer`: nothing once it has come, else why not.
std::expected<void, BusError> wait_for(const Answer& answer, const std::string& silence) {
  switch (run_until(answer.answered, kBusWait)) {
    case Waited::Done:
      return {};
    case Waited::Stopped:
      return std::unexpected(BusError::stopped());
    case Waited::TimedOut:
      break;
  }
  return std::unexpected(
      BusError::no_answer(silence + " within " + std::to_string(kBusWait.count()) + " s"));
}

}  // namespace

SessionBus connect_session_bus() {
  const auto address = session_bus_address();
  if (!address) return std::unexpected(address.error());
  // Not the connection that GTK and the keyring share: stuck on a bus that
  // gives no answer, it would hold them up too.
  auto answer = std::make_shared<Answer>();
  GCancellable* cancellable = g_cancellable_new();
  g_dbus_connection_new_for_address(
      address->c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, cancellable, on_connected, new SharedAnswer(answer));
  auto waited = wait_for(*answer, "the session bus gives no answer");
  g_cancellable_cancel(cancellable);
  g_object_unref(cancellable);
  if (!waited) return std::unexpected(waited.error());
  if (answer->connection == nullptr) {
    return std::unexpected(
        BusError::no_bus(std::string("no session bus: ") + answer->error->message));
  }
  return BusConnection(std::exchange(answer->connection, nullptr));
}

std::expected<GVariant*, BusError> call_on_bus(GDBusConnection* bus, const std::string& name,
                                               const std::string& path, const char* interface,
                                               const char* method, GVariant* arguments) {
  auto answer = std::make_shared<Answer>();
  GCancellable* cancellable = g_cancellable_new();
  g_dbus_connection_call(bus, name.c_str(), path.c_str(), interface, method, arguments, nullptr,
                         G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, cancellable, on_replied,
                         new SharedAnswer(answer));
  auto waited = wait_for(*answer, "no answer");
  g_cancellable_cancel(cancellable);
  g_object_unref(cancellable);
  if (!waited) return std::unexpected(waited.error());
  if (answer->reply != nullptr) return std::exchange(answer->reply, nullptr);
  if (!g_dbus_error_is_remote_error(answer->error)) {
    return std::unexpected(BusError::no_answer(answer->error->message));
  }
  g_dbus_error_strip_remote_error(answer->error);
  return std::unexpected(BusError::refused(answer->error->message));
}

std::expected<GVariant*, BusError> call_bus_daemon(GDBusConnection* bus, const char* method,
                                                   GVariant* arguments) {
  return call_on_bus(bus, kBusDaemon, kBusDaemonPath, kBusDaemon, method, arguments);
}

void send_to_bus_daemon(GDBusConnection* bus, const char* method, GVariant* arguments) {
  g_dbus_connection_call(bus, kBusDaemon, kBusDaemonPath, kBusDaemon, method, arguments, nullptr,
                         G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
}

void turn_off_session_bus() {
  // An address of no transport: connections fail as they start.
  core::set_variable_for_this_process("DBUS_SESSION_BUS_ADDRESS", "disabled:");
  // GTK's accessibility bridge would warn that it has no bus.
  core::set_variable_for_this_process("NO_AT_BRIDGE", "1");
}

bool pause_unless_stopped(std::chrono::milliseconds pause) {
  constexpr bool kNeverDone = false;
  return run_until(kNeverDone, pause) != Waited::Stopped;
}

}  // namespace harventa::app
