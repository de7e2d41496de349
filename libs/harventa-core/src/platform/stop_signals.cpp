#include "harventa/core/platform/stop_signals.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>

#include "harventa/core/platform/thread_name.hpp"

namespace harventa::core {
namespace {

constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};

std::atomic<int> first_stop{0};
sigset_t ignored_at_start = [] {
  sigset_t none;
  sigemptyset(&none);
  return none;
}();
// The self-pipe: the handler writes a byte, a watch in the event loop reads it.
int pipe_ends[2] = {-1, -1};

sigset_t stop_signal_set() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : kStopSignals) sigaddset(&set, signal);
  return set;
}

void on_stop_signal(int signal) {
  const int saved = errno;
  int none = 0;
  if (first_stop.compare_exchange_strong(none, signal)) {
    const char byte = 0;
    [[maybe_unused]] const auto written = ::write(pipe_ends[1], &byte, 1);
  } else {
    // A second stop while the first is carried out: the signal's own action ends the
    // process at once, as if it had never been caught. Blocked in this handler, the
    // signal raised again arrives as the handler returns.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    ::sigaction(signal, &fallback, nullptr);
    ::raise(signal);
  }
  errno = saved;
}

// The one thread that takes the stop signals.
void* receive_stop_signals(void*) {
  name_this_thread("stop-signals");
  while (true) ::pause();
}

void note_signals_ignored_at_start() {
  sigemptyset(&ignored_at_start);
  for (int signal = 1; signal < NSIG; ++signal) {
    struct sigaction current {};
    if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) {
      sigaddset(&ignored_at_start, signal);
    }
  }
}

}  // namespace

void catch_stop_signals() {
  if (pipe_ends[0] >= 0) return;
  note_signals_ignored_at_start();
  // Without its pipe a stop could not reach the event loop: the signals keep
  // their default action then.
  if (::pipe2(pipe_ends, O_CLOEXEC | O_NONBLOCK) != 0) {
    pipe_ends[0] = pipe_ends[1] = -1;
    return;
  }
  const sigset_t stops = stop_signal_set();
  struct sigaction action {};
  action.sa_handler = on_stop_signal;
  action.sa_flags = SA_RESTART;
  action.sa_mask = stops;
  for (int signal : kStopSignals) {
    if (sigismember(&ignored_at_start, signal) != 1) ::sigaction(signal, &action, nullptr);
  }
  // The calling thread blocks them, and so do the threads and the programs started from
  // it that set no mask of their own: the web view's processes among them. A stop sent
  // to the whole process group, as a terminal sends it, then leaves those processes to
  // this program's orderly end instead of killing them before they have told WebKit
  // that they run (which WebKit takes for a fatal error).
  pthread_t receiver;
  if (::pthread_create(&receiver, nullptr, receive_stop_signals, nullptr) != 0) return;
  ::pthread_detach(receiver);
  ::pthread_sigmask(SIG_BLOCK, &stops, nullptr);
}

sigset_t signals_ignored_at_start() { return ignored_at_start; }

StopSignalsUnblocked::StopSignalsUnblocked() {
  const sigset_t stops = stop_signal_set();
  ::pthread_sigmask(SIG_UNBLOCK, &stops, &previous_);
}

StopSignalsUnblocked::~StopSignalsUnblocked() {
  ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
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
