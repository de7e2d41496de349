#pragma once

#include <windows.h>

#include "harventa/core/hash.hpp"

namespace harventa::core {

// Reads an open file handle, which stays owned by the caller.
class HandleReader final : public ByteReader {
 public:
  explicit HandleReader(HANDLE file) : file_(file) {}
  std::expected<std::size_t, std::error_code> read(std::span<std::uint8_t> buffer) override;

 private:
  HANDLE file_;
};

// The calling thread's last Win32 error as an error code.
std::error_code last_windows_error();

}  // namespace harventa::core
