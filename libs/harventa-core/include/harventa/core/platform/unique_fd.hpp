#pragma once

#include <system_error>

namespace harventa::core {

// Owns one file descriptor (or none, when negative) and closes it once.
class UniqueFd {
 public:
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd();

  int get() const { return fd_; }
  // Closes now and reports the close's error; afterwards it owns nothing.
  std::error_code close();

 private:
  int fd_;
};

}  // namespace harventa::core
