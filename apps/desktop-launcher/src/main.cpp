#include "harventa/core/platform/stop_signals.hpp"
#include "run.hpp"

// Runs before the libraries' own start-up code, which takes most of the time
// before main: a stop signal from then on ends the program in order.
[[gnu::section(".preinit_array"),
  gnu::used]] static void (*const catch_stops_at_load)() = harventa::core::catch_stop_signals;

int main(int argc, char** argv) {
  return harventa::app::launcher_main(argc, argv, harventa::app::Configuration::web_account);
}
