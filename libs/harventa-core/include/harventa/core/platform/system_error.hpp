#pragma once

#include <string>
#include <system_error>

namespace harventa::core {

// The system's description of an errno value.
std::string errno_text(int error);

// The calling thread's errno as an error code.
std::error_code last_system_error();

}  // namespace harventa::core
