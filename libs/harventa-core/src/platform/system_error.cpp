/*
 * Turns errno values into text and error codes through the system category.
 */
#include "harventa/core/platform/system_error.hpp"

#include <cerrno>

namespace harventa::core {

std::string errno_text(int error) { return std::system_category().message(error); }

std::error_code last_system_error() { return {errno, std::system_category()}; }

}  // namespace harventa::core
