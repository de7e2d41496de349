/*
 * Reads from a Win32 file handle and turns its failures into error codes.
 */
#include "platform/windows/handle_reader.hpp"

#include <algorithm>

namespace harventa::core {

std::expected<std::size_t, std::error_code> HandleReader::read(std::span<std::uint8_t> buffer) {
  DWORD got = 0;
  // ReadFile takes a 32-bit count, so a larger buffer may be filled only in part.
  const auto want = static_cast<DWORD>(std::min<std::size_t>(buffer.size(), MAXDWORD));
  if (!ReadFile(file_, buffer.data(), want, &got, nullptr)) {
    return std::unexpected(last_windows_error());
  }
  // Zero here is success: the end of the file.
  return got;
}

std::error_code last_windows_error() {
  return {static_cast<int>(GetLastError()), std::system_category()};
}

}  // namespace harventa::core
