#pragma once

#include <string_view>

namespace harventa::core {

// Writes the message to standard error and ends the process with status 101:
// the end of every state that the program's own build rules out.
[[noreturn]] void stop_program(std::string_view message);

}  // namespace harventa::core
