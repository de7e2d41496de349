/*
 * Prints a message to standard error, then ends the process with code 101, skipping destructors.
 */
#include "harventa/core/stop_program.hpp"

#include <cstdlib>
#include <iostream>

namespace harventa::core {

void stop_program(std::string_view message) {
  std::cerr << message << std::endl;
  std::_Exit(101);
}

}  // namespace harventa::core
