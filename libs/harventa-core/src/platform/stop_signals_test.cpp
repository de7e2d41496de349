#include "harventa/core/platform/stop_signals.hpp"

#include <gtest/gtest.h>
#include <poll.h>

#include <csignal>
#include <cstdlib>
#include <cstring>

namespace harventa::core {
namespace {

// The exit status tells which step failed; 0 when none did.
int catches(int signal) {
  catch_stop_signals();
  pollfd watch{};
  watch.fd = stop_signal_descriptor();
  watch.events = POLLIN;
  if (stop_requested() || ::poll(&watch, 1, 0) != 0) return 1;
  ::raise(signal);
  ::raise(SIGTERM);  // the first one is kept
  if (stop_requested() != signal || ::poll(&watch, 1, 0) != 1) return 2;
  drain_stop_signals();
  if (::poll(&watch, 1, 0) != 0 || stop_requested() != signal) return 3;
  return 0;
}

// Each case runs in a child process of its own: the handlers stay there.
TEST(StopSignals, AreNotedInsteadOfEndingTheProcessAndWakeTheDescriptor) {
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    EXPECT_EXIT(std::exit(catches(signal)), testing::ExitedWithCode(0), "") << strsignal(signal);
  }
}

}  // namespace
}  // namespace harventa::core
