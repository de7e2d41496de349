#include "harventa/core/platform/stop_signals.hpp"

#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>

namespace harventa::core {
namespace {

// Long enough for a signal sent to the process to be taken on a loaded machine.
constexpr int kTakenWithinMs = 10'000;

// The exit status tells which step failed; 0 when none did.
int catches(int signal) {
  catch_stop_signals();
  pollfd watch{};
  watch.fd = stop_signal_descriptor();
  watch.events = POLLIN;
  if (stop_requested() || ::poll(&watch, 1, 0) != 0) return 1;
  // This thread leaves them to the program's own thread, and so do the programs it starts.
  sigset_t blocked;
  ::pthread_sigmask(SIG_BLOCK, nullptr, &blocked);
  if (sigismember(&blocked, signal) != 1) return 2;
  ::kill(::getpid(), signal);
  if (::poll(&watch, 1, kTakenWithinMs) != 1 || stop_requested() != signal) return 3;
  drain_stop_signals();
  if (::poll(&watch, 1, 0) != 0 || stop_requested() != signal) return 4;
  return 0;
}

// Returns only when the second signal has not ended the process; the status tells why.
int stopped_twice(int first, int second) {
  catch_stop_signals();
  pollfd watch{};
  watch.fd = stop_signal_descriptor();
  watch.events = POLLIN;
  ::kill(::getpid(), first);
  if (::poll(&watch, 1, kTakenWithinMs) != 1 || stop_requested() != first) return 1;
  ::kill(::getpid(), second);
  std::this_thread::sleep_for(std::chrono::milliseconds(kTakenWithinMs));
  return 2;
}

// Started with SIGHUP ignored, as under nohup: a hang-up changes nothing, and
// a stop of another kind is the first one.
int ignores_what_it_was_started_ignoring() {
  ::signal(SIGHUP, SIG_IGN);
  catch_stop_signals();
  pollfd watch{};
  watch.fd = stop_signal_descriptor();
  watch.events = POLLIN;
  ::kill(::getpid(), SIGHUP);
  ::kill(::getpid(), SIGINT);
  if (::poll(&watch, 1, kTakenWithinMs) != 1 || stop_requested() != SIGINT) return 1;
  struct sigaction hang_up {};
  if (::sigaction(SIGHUP, nullptr, &hang_up) != 0 || hang_up.sa_handler != SIG_IGN) return 2;
  return 0;
}

// Each case runs in a child process of its own: the handlers stay there.
TEST(StopSignals, AreNotedInsteadOfEndingTheProcessAndWakeTheDescriptor) {
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    EXPECT_EXIT(std::exit(catches(signal)), testing::ExitedWithCode(0), "") << strsignal(signal);
  }
}

TEST(StopSignals, ASecondOneEndsTheProcessAtOnceByItsDefaultAction) {
  for (const auto& [first, second] : {std::pair{SIGTERM, SIGTERM}, std::pair{SIGINT, SIGHUP},
                                      std::pair{SIGHUP, SIGINT}, std::pair{SIGINT, SIGTERM}}) {
    EXPECT_EXIT(std::exit(stopped_twice(first, second)), testing::KilledBySignal(second), "")
        << strsignal(first) << ", then " << strsignal(second);
  }
}

TEST(StopSignals, OneIgnoredAtTheStartStaysIgnored) {
  EXPECT_EXIT(std::exit(ignores_what_it_was_started_ignoring()), testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace harventa::core
