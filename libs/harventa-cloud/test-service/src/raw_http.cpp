/*
 * Sends exact bytes to a local port over a plain socket and returns the raw answer, status line
 * and headers included, so a test can send requests that an HTTP client library would not produce.
 */
#include "harventa/cloud/testing/raw_http.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace harventa::cloud::test_support {

// Returns a connected descriptor that the caller must close, or -1 on failure.
int connect_loopback(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

std::string raw_http_exchange(std::uint16_t port, std::string_view request) {
  const int fd = connect_loopback(port);
  if (fd < 0) return {};
  std::string answer;
  ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  char chunk[4096];
  for (;;) {
    const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
    // Zero means the peer has closed and a negative value is an error. Either ends the answer, so
    // the call lasts until the connection ends.
    if (got <= 0) break;
    answer.append(chunk, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return answer;
}

std::string raw_http_get(std::uint16_t port, std::string_view target) {
  return raw_http_exchange(port,
                           "GET " + std::string(target) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
}

}  // namespace harventa::cloud::test_support
