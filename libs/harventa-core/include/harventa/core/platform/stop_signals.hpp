#pragma once

#include <signal.h>

#include <optional>

namespace harventa::core {

// From now on SIGTERM, SIGINT and SIGHUP no longer end the process: each one
// is noted as a stop request for the program to carry out in order, and a second
// one, of any of them, ends the process at once by its default action. One that
// the program was started ignoring (nohup, a background job) stays ignored. A
// thread of its own takes them; the calling thread blocks them, and so do the
// threads and programs it starts from now on, unless they set a mask of their
// own. Call it first thing, before any thread exists.
void catch_stop_signals();

// The signals the program was started ignoring, as catch_stop_signals found
// them (none before it): the programs it starts ignore them too.
sigset_t signals_ignored_at_start();

// While it lives, the calling thread does not block the stop signals, so that
// a program a library starts from it gets them as any program does, and not
// blocked as the web view's processes get them.
class StopSignalsUnblocked {
 public:
  StopSignalsUnblocked();
  ~StopSignalsUnblocked();
  StopSignalsUnblocked(const StopSignalsUnblocked&) = delete;
  StopSignalsUnblocked& operator=(const StopSignalsUnblocked&) = delete;

 private:
  sigset_t previous_;
};

// The stop signal that has arrived, if any.
std::optional<int> stop_requested();

// A descriptor that becomes readable when a stop signal arrives (and stays so
// until drain_stop_signals); -1 before catch_stop_signals.
int stop_signal_descriptor();

// Empties the descriptor, for a watch that has seen it readable.
void drain_stop_signals();

}  // namespace harventa::core
