/*
 * Starts gnome-keyring-daemon as a child process for tests and stops it again. The constructor
 * feeds the password through a pipe and then polls the session bus until the service name has an
 * owner. The destructor ends the child and polls until the name is free, so that the next instance
 * does not take the old service for a foreign one.
 */
#include "keyring_daemon.hpp"

#include <fcntl.h>
#include <gio/gio.h>
#include <libsecret/secret.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

extern char** environ;

namespace harventa::cloud::test_support {
namespace {

// NameHasOwner asks the bus itself and does not start the service. A missing bus or a failed call
// also counts as "not there".
bool secret_service_on_bus() {
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (bus == nullptr) return false;
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
      g_variant_new("(s)", "org.freedesktop.secrets"), G_VARIANT_TYPE("(b)"),
      G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
  g_object_unref(bus);
  if (reply == nullptr) return false;
  gboolean owned = FALSE;
  g_variant_get(reply, "(b)", &owned);
  g_variant_unref(reply);
  return owned != FALSE;
}

// Waits up to 10 s for the Secret Service to be `wanted` on the bus.
bool wait_for_secret_service(bool wanted) {
  for (int tries = 0; tries < 200; ++tries) {
    if (secret_service_on_bus() == wanted) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

}  // namespace

KeyringDaemon::KeyringDaemon(std::optional<std::string> password) {
  // With a service already present nothing is spawned: pid_ stays -1, so the destructor kills
  // nothing, and running() stays false.
  if (secret_service_on_bus()) return;
  int input[2];
  if (::pipe2(input, O_CLOEXEC) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input[0], 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  std::string program = "gnome-keyring-daemon";
  std::string foreground = "--foreground";
  std::string unlock = "--unlock";
  std::string components = "--components=secrets";
  // Without a password the null in the fourth slot ends the list early, so --unlock is not passed.
  char* argv[] = {program.data(), foreground.data(), components.data(),
                  password ? unlock.data() : nullptr, nullptr};
  const int spawned = posix_spawnp(&pid_, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(input[0]);
  // posix_spawnp returns the error number itself, and pid_ may hold anything after a failure.
  if (spawned != 0) {
    pid_ = -1;
    ::close(input[1]);
    return;
  }
  // The password, then the end of the input; without one the daemon reads nothing.
  if (password) {
    const ssize_t written = ::write(input[1], password->data(), password->size());
    (void)written;
  }
  ::close(input[1]);
  running_ = wait_for_secret_service(true);
}

KeyringDaemon::~KeyringDaemon() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    wait_for_secret_service(false);
  }
  secret_service_disconnect();
}

}  // namespace harventa::cloud::test_support
