#pragma once

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace harventa::test_support {

// The id of a process that has ended, as a crashed writer leaves it.
inline pid_t ended_process_id() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

// The name a temporary file of `target` written by process `writer` has.
inline std::string temporary_name(const std::string& target, pid_t writer) {
  return target + "." + std::to_string(writer) + "-0.tmp";
}

}  // namespace harventa::test_support
