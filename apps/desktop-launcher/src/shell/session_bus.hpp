#pragma once

#include <gio/gio.h>

#include <chrono>
#include <expected>
#include <memory>
#include <string>
#include <utility>

namespace harventa::app {

// Why a step on the session bus brought no answer.
struct BusError {
  enum class Kind {
    NoBus,     // no session bus to connect to
    NoAnswer,  // none within its time: the bus or the called program is stopped or stuck
    Refused,   // an error answer: nobody has the name, or its owner refused
    Stopped,   // a stop signal came first
  };
  Kind kind;
  std::string text;  // NoBus, NoAnswer, Refused: what happened

  static BusError no_bus(std::string text) { return {Kind::NoBus, std::move(text)}; }
  static BusError no_answer(std::string text) { return {Kind::NoAnswer, std::move(text)}; }
  static BusError refused(std::string text) { return {Kind::Refused, std::move(text)}; }
  static BusError stopped() { return {Kind::Stopped, {}}; }
};

// Each step below runs the main loop until its answer comes, for at most a few
// seconds, and gives up at once on a stop signal (core::stop_signal_descriptor,
// which it leaves readable for the window's own watch).

struct BusUnref {
  void operator()(GDBusConnection* bus) const { g_object_unref(bus); }
};
using BusConnection = std::unique_ptr<GDBusConnection, BusUnref>;
// A connection of its own to the session bus, or why there is none.
using SessionBus = std::expected<BusConnection, BusError>;

// A connection of its own to the session bus. Where no address is set, the
// one found (a bus started for the display among them) is kept for this
// process.
SessionBus connect_session_bus();

// Calls `method` of `interface` on the object `path` of the bus name `name`
// with `arguments` (a floating value, consumed): its reply, to unref.
std::expected<GVariant*, BusError> call_on_bus(GDBusConnection* bus, const std::string& name,
                                               const std::string& path, const char* interface,
                                               const char* method, GVariant* arguments);

// call_on_bus on the bus itself (org.freedesktop.DBus).
std::expected<GVariant*, BusError> call_bus_daemon(GDBusConnection* bus, const char* method,
                                                   GVariant* arguments);

// Sends the call to the bus itself and waits for no answer.
void send_to_bus_daemon(GDBusConnection* bus, const char* method, GVariant* arguments);

// Makes every later connection to the session bus fail at once in this
// process (GTK and its accessibility bridge, WebKit, the keyring), not in the
// programs it starts: for a bus that gave no answer, on which they would
// otherwise wait for good.
void turn_off_session_bus();

// Lets the main loop run for `pause`: false when a stop signal came first.
bool pause_unless_stopped(std::chrono::milliseconds pause);

}  // namespace harventa::app
