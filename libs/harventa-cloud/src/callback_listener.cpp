#include "harventa/cloud/callback_listener.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <list>
#include <optional>
#include <vector>

#include "curl_url.hpp"
#include "harventa/cloud/form_encoding.hpp"
#include "harventa/core/platform/system_error.hpp"
#include "harventa/core/platform/unique_fd.hpp"

namespace harventa::cloud {
namespace {

constexpr std::string_view kBadRequest = "400 Bad Request";
constexpr std::string_view kInvalidTitle = "Richiesta non valida";
constexpr std::string_view kRetryMessage = "Torna a HARVENTA DESKTOP e riprova.";
constexpr std::string_view kCloseMessage =
    "Puoi chiudere questa pagina e tornare a HARVENTA DESKTOP.";

using Clock = std::chrono::steady_clock;

// A request head is read up to its blank line, or this many bytes.
constexpr std::size_t kRequestHeadLimit = 8192;
// Connections read at once; a newer one pushes out the oldest idle one.
constexpr std::size_t kMaxPendingConnections = 32;
// Connections the system holds before they are accepted.
constexpr int kListenBacklog = 2 * static_cast<int>(kMaxPendingConnections);

struct CallbackTarget {
  std::string path;
  std::string query;
};

// Reads "http://127.0.0.1" followed by the request target as a URL.
std::optional<CallbackTarget> parse_target(std::string_view target) {
  const auto url = parse_curl_url("http://127.0.0.1" + std::string(target));
  if (!url) return std::nullopt;
  return CallbackTarget{curl_url_part(url->get(), CURLUPART_PATH).value_or(""),
                        curl_url_part(url->get(), CURLUPART_QUERY).value_or("")};
}

bool is_loopback_peer(const sockaddr_storage& peer) {
  if (peer.ss_family == AF_INET) {
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(peer);
    return (ntohl(v4.sin_addr.s_addr) >> 24) == 127;
  }
  if (peer.ss_family == AF_INET6) {
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(peer);
    return IN6_IS_ADDR_LOOPBACK(&v6.sin6_addr);
  }
  return false;
}

// A connection accepted and still sending its request head.
struct PendingConnection {
  PendingConnection(int fd, Clock::time_point head_deadline)
      : connection(fd), deadline(head_deadline) {}
  core::UniqueFd connection;
  Clock::time_point deadline;  // answered with what it sent by then
  std::string head;
  bool head_done = false;
};

// Reads what the connection has sent so far; the head is done at its blank
// line, at the size limit, at the end of the stream or on an error.
void read_available(PendingConnection& pending) {
  char chunk[1024];
  while (!pending.head_done) {
    const std::size_t room = std::min(sizeof chunk, kRequestHeadLimit - pending.head.size());
    const ssize_t got = ::recv(pending.connection.get(), chunk, room, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (got <= 0) {
      pending.head_done = true;
      return;
    }
    const std::size_t searched_from = pending.head.size() < 3 ? 0 : pending.head.size() - 3;
    pending.head.append(chunk, static_cast<std::size_t>(got));
    pending.head_done = pending.head.find("\r\n\r\n", searched_from) != std::string::npos ||
                        pending.head.size() >= kRequestHeadLimit;
  }
}

// The oldest connection still sending its head: the one a newer one pushes
// out. One whose head is complete is kept to be answered.
std::list<PendingConnection>::iterator oldest_idle(std::list<PendingConnection>& pending) {
  return std::ranges::find_if(
      pending, [](const PendingConnection& connection) { return !connection.head_done; });
}

// How long poll may wait for the first of the deadlines, in whole
// milliseconds rounded up.
int poll_timeout(Clock::time_point now, Clock::time_point until) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - now).count();
  return static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(left, 0, 60'000));
}

// Replaces every invalid UTF-8 sequence with U+FFFD.
std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    std::size_t length = c < 0x80         ? 1
                         : (c >> 5) == 6  ? 2
                         : (c >> 4) == 14 ? 3
                         : (c >> 3) == 30 ? 4
                                          : 0;
    bool valid = length != 0 && i + length <= bytes.size();
    for (std::size_t k = 1; valid && k < length; ++k) {
      valid = (static_cast<unsigned char>(bytes[i + k]) & 0xC0) == 0x80;
    }
    if (valid) {
      out.append(bytes.substr(i, length));
      i += length;
    } else {
      out += "\xEF\xBF\xBD";
      ++i;
    }
  }
  return out;
}

// One request head: answers its connection and says whether the wait ends, and how.
std::optional<std::expected<std::string, OAuthError>> answer_request(
    int connection, std::string_view raw_head, std::string_view expected_state) {
  const std::string head = utf8_lossy(raw_head);
  std::string_view line(head);
  line = line.substr(0, line.find('\n'));
  if (line.ends_with('\r')) line.remove_suffix(1);
  const std::size_t first_space = line.find(' ');
  const std::string_view method = line.substr(0, first_space);
  std::string_view target;
  if (first_space != std::string_view::npos) {
    target = line.substr(first_space + 1);
    target = target.substr(0, target.find(' '));
  }

  const auto parsed = parse_target(target);
  if (!parsed) {
    write_http_answer(connection, kBadRequest, kInvalidTitle, kRetryMessage);
    return std::nullopt;
  }
  if (method != "GET" || parsed->path != "/callback") {
    write_http_answer(connection, "404 Not Found", "Pagina non trovata", "");
    return std::nullopt;
  }
  const auto state = form_value(parsed->query, "state");
  if (!state || *state != expected_state) {
    write_http_answer(connection, kBadRequest, kInvalidTitle,
                      "Questa risposta non appartiene all'accesso in corso. Riprova da "
                      "HARVENTA DESKTOP.");
    return std::unexpected(OAuthError::state_mismatch());
  }
  if (form_value(parsed->query, "error")) {
    write_http_answer(connection, "200 OK", "Accesso annullato", kCloseMessage);
    return std::unexpected(OAuthError::denied());
  }
  auto code = form_value(parsed->query, "code");
  if (!code || code->empty() || code->size() > 512) {
    write_http_answer(connection, kBadRequest, kInvalidTitle, kRetryMessage);
    return std::unexpected(OAuthError::invalid_callback());
  }
  write_http_answer(connection, "200 OK", "Accesso completato", kCloseMessage);
  return std::move(*code);
}

}  // namespace

CallbackListener& CallbackListener::operator=(CallbackListener&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

void CallbackListener::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

std::expected<BoundListener, OAuthError> bind_callback_listener(
    std::span<const std::uint16_t> ports) {
  for (const std::uint16_t port : ports) {
    CallbackListener listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!listener.is_open()) continue;
    const int reuse = 1;
    ::setsockopt(listener.fd(), SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (::bind(listener.fd(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener.fd(), kListenBacklog) != 0) {
      continue;
    }
    std::uint16_t bound = port;
    socklen_t size = sizeof address;
    if (::getsockname(listener.fd(), reinterpret_cast<sockaddr*>(&address), &size) == 0) {
      bound = ntohs(address.sin_port);
    }
    return BoundListener{std::move(listener), bound};
  }
  return std::unexpected(OAuthError::no_free_port());
}

std::string redirect_address(std::uint16_t port) {
  return "http://127.0.0.1:" + std::to_string(port) + "/callback";
}

std::expected<std::string, OAuthError> await_oauth_callback(
    CallbackListener& listener, std::string_view expected_state,
    std::chrono::milliseconds time_limit, std::chrono::milliseconds request_head_wait) {
  struct CloseOnExit {
    CallbackListener& listener;
    ~CloseOnExit() { listener.close(); }
  } close_on_exit{listener};

  const int flags = ::fcntl(listener.fd(), F_GETFL);
  if (flags < 0 || ::fcntl(listener.fd(), F_SETFL, flags | O_NONBLOCK) != 0) {
    return std::unexpected(OAuthError::network(core::errno_text(errno)));
  }
  // Every connection is read at once in one poll, each with its whole head
  // wait, so that neither a silent nor a slow client holds up the others or
  // the time limit.
  const auto deadline = Clock::now() + time_limit;
  std::list<PendingConnection> pending;
  std::vector<pollfd> watched;
  for (;;) {
    const auto now = Clock::now();
    if (now >= deadline) return std::unexpected(OAuthError::timed_out());
    for (auto it = pending.begin(); it != pending.end();) {
      if (!it->head_done && it->deadline > now) {
        ++it;
        continue;
      }
      auto outcome = answer_request(it->connection.get(), it->head, expected_state);
      if (outcome) return std::move(*outcome);
      it = pending.erase(it);
    }

    auto wake = deadline;
    watched.assign(1, pollfd{listener.fd(), POLLIN, 0});
    for (const PendingConnection& connection : pending) {
      watched.push_back(pollfd{connection.connection.get(), POLLIN, 0});
      wake = std::min(wake, connection.deadline);
    }
    const int ready = ::poll(watched.data(), watched.size(), poll_timeout(now, wake));
    if (ready < 0 && errno != EINTR) {
      return std::unexpected(OAuthError::network(core::errno_text(errno)));
    }
    if (ready <= 0) continue;

    std::size_t index = 1;
    for (PendingConnection& connection : pending) {
      if (watched[index++].revents != 0) read_available(connection);
    }
    if (watched[0].revents == 0) continue;
    // With every place taken by a complete head, the rest wait in the backlog
    // until those are answered.
    while (pending.size() < kMaxPendingConnections || oldest_idle(pending) != pending.end()) {
      sockaddr_storage peer{};
      socklen_t peer_size = sizeof peer;
      const int accepted = ::accept4(listener.fd(), reinterpret_cast<sockaddr*>(&peer), &peer_size,
                                     SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (accepted < 0) {
        const int error = errno;
        if (error == EAGAIN || error == EWOULDBLOCK) break;
        if (error == ECONNABORTED || error == EINTR) continue;
        return std::unexpected(OAuthError::network(core::errno_text(error)));
      }
      if (!is_loopback_peer(peer)) {
        ::close(accepted);
        continue;
      }
      if (pending.size() >= kMaxPendingConnections) pending.erase(oldest_idle(pending));
      pending.emplace_back(accepted, Clock::now() + request_head_wait);
      read_available(pending.back());
    }
  }
}

void write_http_answer(int connection, std::string_view status_line, std::string_view title,
                       std::string_view message) {
  std::string body =
      "<!doctype html><html lang=\"it\"><meta charset=\"utf-8\"><title>HARVENTA DESKTOP</title>"
      "<body style=\"font-family:system-ui,sans-serif;background:#0b0b0c;color:#f2f2f2;"
      "display:grid;place-items:center;height:100vh;margin:0\">"
      "<main style=\"max-width:32rem;text-align:center\"><h1>";
  body += title;
  body += "</h1><p>";
  body += message;
  body += "</p></main></body></html>";
  std::string answer = "HTTP/1.1 " + std::string(status_line) +
                       "\r\n"
                       "Content-Type: text/html; charset=utf-8\r\n"
                       "Content-Length: " +
                       std::to_string(body.size()) +
                       "\r\n"
                       "Content-Security-Policy: default-src 'none'; style-src 'unsafe-inline'\r\n"
                       "Cache-Control: no-store\r\n"
                       "Referrer-Policy: no-referrer\r\n"
                       "Connection: close\r\n\r\n" +
                       body;
  std::string_view rest = answer;
  while (!rest.empty()) {
    const ssize_t sent = ::send(connection, rest.data(), rest.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) break;
    rest.remove_prefix(static_cast<std::size_t>(sent));
  }
  ::shutdown(connection, SHUT_WR);
}

}  // namespace harventa::cloud
