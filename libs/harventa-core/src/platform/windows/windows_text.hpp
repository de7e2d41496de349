#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace harventa::core {

// The system's message for a Win32 error code.
std::string windows_error_text(DWORD error);

// `value` as exactly `digits` upper-case hexadecimal digits, zero-filled.
std::string hex_upper(std::uint32_t value, std::size_t digits);

}  // namespace harventa::core
