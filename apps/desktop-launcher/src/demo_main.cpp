#include "harventa/core/platform/stop_signals.hpp"
#include "run.hpp"

// Before the libraries' start-up code, as the launcher's own entry.
[[gnu::section(".preinit_array"),
  gnu::used]] static void (*const catch_stops_at_load)() = harventa::core::catch_stop_signals;

// The launcher on the demo configuration: demo account, embedded data set,
// simulated downloads (a build for the end-to-end journeys, never shipped).
int main(int argc, char** argv) {
  return harventa::app::launcher_main(argc, argv, harventa::app::Configuration::demo);
}
