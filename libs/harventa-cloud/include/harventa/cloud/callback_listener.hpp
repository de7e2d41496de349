#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "harventa/cloud/oauth_error.hpp"

namespace harventa::cloud {

// The loopback TCP listener that receives the browser's sign-in redirect.
class CallbackListener {
 public:
  explicit CallbackListener(int fd) : fd_(fd) {}
  ~CallbackListener() { close(); }
  CallbackListener(CallbackListener&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  CallbackListener& operator=(CallbackListener&& other) noexcept;
  CallbackListener(const CallbackListener&) = delete;
  CallbackListener& operator=(const CallbackListener&) = delete;

  int fd() const { return fd_; }
  bool is_open() const { return fd_ >= 0; }
  void close();

 private:
  int fd_ = -1;
};

struct BoundListener {
  CallbackListener listener;
  std::uint16_t port = 0;
};

// Binds 127.0.0.1 on the first port of the list that is free.
std::expected<BoundListener, OAuthError> bind_callback_listener(
    std::span<const std::uint16_t> ports);

// "http://127.0.0.1:<port>/callback"
std::string redirect_address(std::uint16_t port);

// How long a connection may take to send its whole request head before it
// is answered with what it sent, as a stray one.
inline constexpr std::chrono::milliseconds kRequestHeadWait{std::chrono::seconds(5)};

// Serves the loopback redirect until one ends the wait or `time_limit` has
// passed, whatever the clients do; returns the code. Connections are read side
// by side, so an idle or slow one delays no other. The listener is closed
// whatever the outcome.
std::expected<std::string, OAuthError> await_oauth_callback(
    CallbackListener& listener, std::string_view expected_state,
    std::chrono::milliseconds time_limit,
    std::chrono::milliseconds request_head_wait = kRequestHeadWait);

// Writes one small HTML answer page and ends the connection's sending side;
// the caller closes it.
void write_http_answer(int connection, std::string_view status_line, std::string_view title,
                       std::string_view message);

}  // namespace harventa::cloud
