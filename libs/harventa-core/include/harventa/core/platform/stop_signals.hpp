#pragma once

#include <optional>

namespace harventa::core {

// From now on SIGTERM, SIGINT and SIGHUP no longer end the process: each one
// is noted as a stop request for the program to carry out in order, and a second
// one, of any of them, ends the process at once by its default action. A thread of
// its own takes them; the calling thread blocks them, and so do the threads and
// programs it starts from now on, unless they set a mask of their own. Call it
// first thing, before any thread exists.
void catch_stop_signals();

// The stop signal that has arrived, if any.
std::optional<int> stop_requested();

// A descriptor that becomes readable when a stop signal arrives (and stays so
// until drain_stop_signals); -1 before catch_stop_signals.
int stop_signal_descriptor();

// Empties the descriptor, for a watch that has seen it readable.
void drain_stop_signals();

}  // namespace harventa::core
