#include "harventa/core/platform/stop_signals.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>

namespace harventa::core {
namespace {

constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};

std::atomic<int> first_stop{0};
// The self-pipe: the handler writes a byte, a watch in the event loop reads it.
int pipe_ends[2] = {-1, -1};

void on_stop_signal(int signal) {
  const int saved = errno;
  int none = 0;
  first_stop.compare_exchange_strong(none, signal);
  const char byte = 0;
  [[maybe_unused]] const auto written = ::write(pipe_ends[1], &byte, 1);
  errno = saved;
}

}  // namespace

void catch_stop_signals() {
  if (pipe_ends[0] >= 0) return;
  // Without its pipe a stop could not reach the event loop: the signals keep
  // their default action then.
  if (::pipe2(pipe_ends, O_CLOEXEC | O_NONBLOCK) != 0) {
    pipe_ends[0] = pipe_ends[1] = -1;
    return;
  }
  struct sigaction action {};
  action.sa_handler = on_stop_signal;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (int signal : kStopSignals) sigaddset(&action.sa_mask, signal);
  for (int signal : kStopSignals) ::sigaction(signal, &action, nullptr);
}

std::optional<int> stop_requested() {
  const int signal = first_stop.load();
  if (signal == 0) return std::nullopt;
  return signal;
}

int stop_signal_descriptor() { return pipe_ends[0]; }

void drain_stop_signals() {
  char bytes[64];
  while (pipe_ends[0] >= 0 && ::read(pipe_ends[0], bytes, sizeof bytes) > 0) {
  }
}

}  // namespace harventa::core
