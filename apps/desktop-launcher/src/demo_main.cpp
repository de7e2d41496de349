#include "run.hpp"

// The launcher on the demo configuration: demo account, embedded data set,
// simulated downloads (a build for the end-to-end journeys, never shipped).
int main(int argc, char** argv) {
  return harventa::app::launcher_main(argc, argv, harventa::app::Configuration::demo);
}
