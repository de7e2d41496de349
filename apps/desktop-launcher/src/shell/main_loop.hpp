#pragma once

#include <functional>

namespace harventa::app {

// Runs `task` on the main loop from any thread. It always waits for the loop,
// also when called on the main thread, so it never runs inside its caller.
void run_on_main_loop(std::move_only_function<void()> task);

}  // namespace harventa::app
