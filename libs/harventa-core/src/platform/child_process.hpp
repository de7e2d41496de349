#pragma once

#include <sys/types.h>

#include <chrono>
#include <expected>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace harventa::core {

struct ChildSpawn {
  std::string program;  // a path, or a name looked up on PATH when `search_path`
  bool search_path = false;
  std::vector<std::string> argv;
  bool quiet = false;  // stdout and stderr to /dev/null as well as stdin
  // A descriptor the child receives as descriptor 3 (-1: none); the child
  // inherits no other descriptor but 0, 1 and 2.
  int pass_as_fd3 = -1;
};

struct ChildEnd {
  bool signalled = false;
  int code = 0;  // exit code, or the signal's number
};

// Starts the child with an empty signal mask, the signals the program was
// started ignoring ignored and every other one at its default action, in the
// environment_for_children.
std::expected<pid_t, std::error_code> spawn_child(const ChildSpawn& spawn);

// Waits without a time limit.
std::expected<ChildEnd, std::error_code> wait_child(pid_t pid);

// Waits at most `limit`; none when the child still runs, which stays the
// caller's to reap.
std::expected<std::optional<ChildEnd>, std::error_code> wait_child_for(
    pid_t pid, std::chrono::milliseconds limit);

// Reaps the child on a detached thread whenever it ends.
void reap_child_later(pid_t pid);

std::string describe_child_end(const ChildEnd& end);

}  // namespace harventa::core
