/*
 * Starts Xvfb as a child process and learns its display number through a pipe. The constructor
 * blocks until the number's line ends, the pipe closes or a wait runs out; the destructor
 * terminates the child and reaps it.
 */
#include "testing/virtual_display.hpp"

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace harventa::app {

VirtualDisplay::VirtualDisplay() {
  int fds[2];
  if (pipe(fds) != 0) return;
  // Taken before the fork, so the child can tell that its parent died before the death signal was
  // set.
  const pid_t parent = getpid();
  pid_ = fork();
  if (pid_ == 0) {
    // Xvfb ends with the test process, even when a failed test never runs the destructor.
    if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || getppid() != parent) _exit(127);
    close(fds[0]);
    const std::string fd = std::to_string(fds[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1080x24", "-nolisten",
           "tcp", static_cast<char*>(nullptr));
    _exit(127);
  }
  // While this copy of the write end stayed open, a child that exits early would not show as end
  // of file.
  close(fds[1]);
  std::string number;
  pollfd ready{fds[0], POLLIN, 0};
  char c;
  while (poll(&ready, 1, 10000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (!number.empty()) name_ = ":" + number;
}

VirtualDisplay::~VirtualDisplay() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

}  // namespace harventa::app
