#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace harventa::cloud::test_support {

// A gnome-keyring daemon serving the Secret Service on the session bus, its
// keyrings in $XDG_DATA_HOME/keyrings, as a login session starts it: with a
// password it unlocks the login keyring (creating it the first time), without
// one the login keyring stays locked. Needs a session bus with no Secret
// Service of its own (run-with-test-keyring --without-secret-service).
class KeyringDaemon {
 public:
  explicit KeyringDaemon(std::optional<std::string> password);
  // Stops the daemon and forgets this process's connection to it, as a new
  // process would start without one.
  ~KeyringDaemon();
  KeyringDaemon(const KeyringDaemon&) = delete;
  KeyringDaemon& operator=(const KeyringDaemon&) = delete;

  // Whether it serves the Secret Service.
  bool running() const { return running_; }

 private:
  pid_t pid_ = -1;
  bool running_ = false;
};

}  // namespace harventa::cloud::test_support
