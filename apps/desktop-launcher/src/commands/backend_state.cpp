/*
 * Sets the poisoned flag while with_backend still holds the mutex, then reports the reason on
 * standard error.
 */
#include "commands/backend_state.hpp"

#include <iostream>

namespace harventa::app {

void BackendState::poison(const std::string& reason) {
  poisoned_ = true;
  std::cerr << ("[harventa] a backend operation failed, no command reaches the backend any more: " +
                reason + "\n");
}

}  // namespace harventa::app
