/*
 * Closes the owned descriptor.
 */
#include "harventa/core/platform/unique_fd.hpp"

#include <unistd.h>

#include "harventa/core/platform/system_error.hpp"

namespace harventa::core {

UniqueFd::~UniqueFd() {
  if (fd_ >= 0) ::close(fd_);
}

std::error_code UniqueFd::close() {
  const int fd = fd_;
  // Cleared before closing, so the destructor never closes the same number again, even after a
  // failure.
  fd_ = -1;
  if (fd < 0 || ::close(fd) == 0) return {};
  return last_system_error();
}

}  // namespace harventa::core
