/*
 * Runs an HTTP/1.1 server on the loopback address that answers from queued responses or registered
 * routes and can delay, drip, stall or cut short what it sends. One thread accepts connections,
 * and a detached worker per connection loops over reading a request, logging it, choosing an
 * answer and sending it. The mutex guards the routes, queues, log and socket list that callers and
 * workers share. Stopping wakes every blocked worker and waits until the last has finished,
 * because workers use the service object to their end.
 */
#include "harventa/cloud/testing/test_service.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <stdexcept>
#include <vector>

#include "harventa/cloud/header_text.hpp"
#include "harventa/core/platform/system_error.hpp"

namespace harventa::cloud::test_support {
namespace {

// Tested before each read, so a head may pass it by one chunk: at exactly 65536 bytes another
// 16384 can still be appended.
constexpr std::size_t kMaxHeadBytes = 64 * 1024;

const char* reason_phrase(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 201:
      return "Created";
    case 204:
      return "No Content";
    case 206:
      return "Partial Content";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 304:
      return "Not Modified";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 416:
      return "Range Not Satisfiable";
    case 500:
      return "Internal Server Error";
    case 503:
      return "Service Unavailable";
    default:
      return "Status";
  }
}

// A single send may take only part of the bytes, so the loop goes on with the rest. MSG_NOSIGNAL
// turns a closed peer into a false result instead of a SIGPIPE that would end the process.
bool send_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

// Reads one request; nullopt when the peer closed or sent something unusable.
std::optional<TestRequest> read_request(int fd) {
  std::string buffer;
  std::size_t head_end = std::string::npos;
  char chunk[16 * 1024];
  // The blank line may be split between two reads, so the whole buffer is searched again after
  // each one. Bytes read past it belong to the body.
  while ((head_end = buffer.find("\r\n\r\n")) == std::string::npos) {
    if (buffer.size() > kMaxHeadBytes) return std::nullopt;
    ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return std::nullopt;
    buffer.append(chunk, static_cast<std::size_t>(got));
  }

  TestRequest request;
  std::string_view head(buffer.data(), head_end);
  std::size_t line_end = head.find("\r\n");
  std::string_view request_line = head.substr(0, line_end);
  std::size_t first_space = request_line.find(' ');
  std::size_t second_space = request_line.find(' ', first_space + 1);
  if (first_space == std::string_view::npos || second_space == std::string_view::npos) {
    return std::nullopt;
  }
  request.method = request_line.substr(0, first_space);
  request.target = request_line.substr(first_space + 1, second_space - first_space - 1);
  // "/a?b=1" gives the path "/a"; without a question mark the path is the whole target. Routes,
  // scripts and counts compare this path.
  request.path = request.target.substr(0, request.target.find('?'));

  // The head was cut before its final blank line, so the last header has no line ending: it is
  // taken up to the end of the head, and the loop then stops.
  while (line_end != std::string_view::npos) {
    std::size_t start = line_end + 2;
    line_end = head.find("\r\n", start);
    std::string_view line = head.substr(
        start, line_end == std::string_view::npos ? std::string_view::npos : line_end - start);
    std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    request.headers.emplace_back(std::string(line.substr(0, colon)),
                                 std::string(trim_header_space(line.substr(colon + 1))));
  }

  // Must go out before the body is awaited, since a client that sent this header may hold its body
  // back until it sees the interim reply.
  if (auto expect = request.header("expect");
      expect && equals_ignoring_case(*expect, "100-continue")) {
    send_all(fd, "HTTP/1.1 100 Continue\r\n\r\n");
  }
  std::size_t length = 0;
  // The whole value must be a number that fits: "12x" makes the request unusable. Without the
  // header the length stays 0 and no body is read.
  if (auto declared = request.header("content-length")) {
    auto [end, error] =
        std::from_chars(declared->data(), declared->data() + declared->size(), length);
    if (error != std::errc() || end != declared->data() + declared->size()) return std::nullopt;
  }
  request.body = buffer.substr(head_end + 4);
  while (request.body.size() < length) {
    ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return std::nullopt;
    request.body.append(chunk, static_cast<std::size_t>(got));
  }
  // Bytes beyond the declared length are dropped, so a client has to wait for the answer before it
  // sends the next request on the same connection.
  request.body.resize(length);
  return request;
}

// Streams the slice (send, not sendfile, so that a closed peer never raises
// SIGPIPE) in pieces of `piece` bytes (0: as it reads them), calling
// `before_piece` first for each; false when the sending stops.
bool send_file_slice(int fd, const FileSlice& slice, std::size_t piece,
                     const std::function<bool()>& before_piece) {
  const int file = ::open(slice.path.c_str(), O_RDONLY | O_CLOEXEC);
  if (file < 0) return false;
  std::vector<char> buffer(piece == 0 ? std::size_t{1} << 20 : piece);
  std::uint64_t offset = slice.offset;
  std::uint64_t left = slice.length;
  while (left > 0) {
    const ssize_t got = ::pread(file, buffer.data(), std::min<std::uint64_t>(left, buffer.size()),
                                static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    // A read of 0 bytes means that the file ends before the slice does; `left` then stays above 0
    // and the result is false.
    if (got <= 0 || !before_piece() ||
        !send_all(fd, std::string_view(buffer.data(), static_cast<std::size_t>(got)))) {
      break;
    }
    offset += static_cast<std::uint64_t>(got);
    left -= static_cast<std::uint64_t>(got);
  }
  ::close(file);
  return left == 0;
}

TestResponse not_found() {
  TestResponse response;
  response.status = 404;
  response.headers = {{"content-type", "text/plain"}};
  response.body = "no route";
  return response;
}

}  // namespace

// Names match without regard to case, and the first of several equal headers wins.
std::optional<std::string> TestRequest::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (equals_ignoring_case(key, name)) return value;
  }
  return std::nullopt;
}

TestService::TestService(std::uint16_t port) {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener_ < 0) throw std::runtime_error("test service: socket failed");
  int reuse = 1;
  ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener_, 64) != 0) {
    // Saved first, because close may overwrite errno. The destructor does not run when a
    // constructor throws, so the socket has to be closed here.
    int error = errno;
    ::close(listener_);
    throw std::runtime_error("test service: cannot listen: " + core::errno_text(error));
  }
  // With port 0 the system picks a free port, and this reads back which one it was.
  socklen_t size = sizeof address;
  ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
  port_ = ntohs(address.sin_port);
  // Started last, since the loop uses the listener at once.
  acceptor_ = std::thread([this] { accept_loop(); });
}

TestService::~TestService() { stop(); }

// The order matters: set the flag, wake the workers, end the accept loop, then wait for the
// workers. A repeated call returns at once.
void TestService::stop() {
  std::unique_lock lock(mutex_);
  if (stopping_) return;
  stopping_ = true;
  // Shutting down ends a blocked recv or send but leaves the descriptor open; closing it stays
  // with its worker.
  for (int fd : open_sockets_) ::shutdown(fd, SHUT_RDWR);
  stopping_changed_.notify_all();
  // The acceptor and the workers need this mutex to finish, so holding it through the join could
  // deadlock.
  lock.unlock();
  ::shutdown(listener_, SHUT_RDWR);
  // The listener is closed only after the join, so its descriptor number cannot be reused while
  // accept4 may still be called on it.
  acceptor_.join();
  ::close(listener_);
  lock.lock();
  stopping_changed_.wait(lock, [this] { return active_workers_ == 0; });
}

std::string TestService::base_url() const { return "http://127.0.0.1:" + std::to_string(port_); }

void TestService::on(std::string method, std::string path, Handler handler) {
  std::lock_guard lock(mutex_);
  routes_.push_back({std::move(method), std::move(path), false, std::move(handler)});
}

// Among matching prefixes the longest wins, and of two equally long ones the earlier registered.
// An exact route beats them all.
void TestService::on_prefix(std::string method, std::string prefix, Handler handler) {
  std::lock_guard lock(mutex_);
  routes_.push_back({std::move(method), std::move(prefix), true, std::move(handler)});
}

// Responses queued for a path are used up one per request, in order and whatever the method,
// before any route is looked at.
void TestService::script(std::string path, TestResponse response) {
  std::lock_guard lock(mutex_);
  scripted_[std::move(path)].push_back(std::move(response));
}

// Read as each response head is built, so connections already open follow the new value from their
// next head on.
void TestService::set_keep_alive(bool on) {
  std::lock_guard lock(mutex_);
  keep_alive_ = on;
}

// The listener stays open, so clients can connect again right away.
void TestService::drop_connections() {
  std::lock_guard lock(mutex_);
  for (int fd : open_sockets_) ::shutdown(fd, SHUT_RDWR);
}

std::size_t TestService::accepted_connections() const {
  std::lock_guard lock(mutex_);
  return accepted_;
}

std::vector<std::chrono::steady_clock::time_point> TestService::stall_hang_ups() const {
  std::lock_guard lock(mutex_);
  return stall_hang_ups_;
}

std::vector<TestRequest> TestService::requests() const {
  std::lock_guard lock(mutex_);
  return log_;
}

// Compares the path without its query and counts every method.
std::size_t TestService::request_count(std::string_view path) const {
  std::lock_guard lock(mutex_);
  return static_cast<std::size_t>(
      std::ranges::count_if(log_, [&](const TestRequest& r) { return r.path == path; }));
}

void TestService::clear_requests() {
  std::lock_guard lock(mutex_);
  log_.clear();
}

void TestService::accept_loop() {
  for (;;) {
    int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;  // the listener was shut down
    }
    std::lock_guard lock(mutex_);
    // stop() has already gone through the open sockets by now, so a connection added here would
    // never be shut down.
    if (stopping_) {
      ::close(fd);
      return;
    }
    open_sockets_.push_back(fd);
    ++accepted_;
    // Raised before the worker starts, not inside it; otherwise stop() could see 0 while a new
    // worker was about to use the service.
    ++active_workers_;
    std::thread([this, fd] { serve(fd); }).detach();
  }
}

void TestService::serve(int fd) {
  while (auto request = read_request(fd)) {
    {
      std::lock_guard lock(mutex_);
      // Logged before the answer is chosen, so requests that find no route or get hung up on are
      // counted too.
      log_.push_back(*request);
    }
    if (!send_response(fd, answer(*request))) break;
  }
  ::shutdown(fd, SHUT_WR);
  // Removal and close share one lock, so stop() and drop_connections() cannot shut down a
  // descriptor number that was closed and given to something else.
  std::lock_guard lock(mutex_);
  std::erase(open_sockets_, fd);
  ::close(fd);
  --active_workers_;
  // Notified with the lock held: the waiting stop() cannot return, and the service cannot be
  // destroyed, until this worker has let go of the mutex.
  stopping_changed_.notify_all();
}

TestResponse TestService::answer(const TestRequest& request) {
  Handler handler;
  {
    std::lock_guard lock(mutex_);
    if (auto queued = scripted_.find(request.path);
        queued != scripted_.end() && !queued->second.empty()) {
      TestResponse response = std::move(queued->second.front());
      queued->second.pop_front();
      return response;
    }
    const Route* best = nullptr;
    for (const Route& route : routes_) {
      if (route.method != request.method) continue;
      if (!route.prefix && route.path == request.path) {
        best = &route;
        break;
      }
      // With prefixes "/a" and "/a/b", the path "/a/b/c" goes to "/a/b" in either order of
      // registration.
      if (route.prefix && request.path.starts_with(route.path) &&
          (best == nullptr || (best->prefix && route.path.size() > best->path.size()))) {
        best = &route;
      }
    }
    if (best == nullptr) return not_found();
    // Copied because `best` points into the route list and is valid only under the lock. The
    // handler then runs unlocked, so it may call the service's own methods and does not hold up
    // other connections.
    handler = best->handler;
  }
  return handler(request);
}

// True when the full time passed, false when the service began to stop. The predicate keeps a
// worker's exit, which signals the same condition, from ending the pause early.
bool TestService::pause_for(std::chrono::milliseconds duration) {
  if (duration.count() == 0) return true;
  std::unique_lock lock(mutex_);
  return !stopping_changed_.wait_for(lock, duration, [this] { return stopping_; });
}

bool TestService::stall_on(int fd, std::chrono::milliseconds duration) {
  using std::chrono::steady_clock;
  const auto until = steady_clock::now() + duration;
  for (auto now = steady_clock::now(); now < until; now = steady_clock::now()) {
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return false;
    }
    // Short looks, so that a stopping service is noticed.
    const auto look = std::min<steady_clock::duration>(until - now, std::chrono::milliseconds(20));
    pollfd peer{.fd = fd, .events = POLLRDHUP, .revents = 0};
    // Rounded up, since a remainder of 0.4 ms would otherwise become a timeout of 0 and the loop
    // would spin.
    const int ready = ::poll(
        &peer, 1, static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(look).count()));
    if (ready > 0 && (peer.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0) {
      std::lock_guard lock(mutex_);
      stall_hang_ups_.push_back(steady_clock::now());
      return false;
    }
  }
  return true;
}

// The result tells serve() whether to read another request from this connection; false ends it.
bool TestService::send_response(int fd, const TestResponse& response) {
  const Fault& fault = response.fault;
  if (fault.hang_up || !stall_on(fd, fault.head_delay)) return false;
  bool keep_open;
  {
    std::lock_guard lock(mutex_);
    // Without a declared length only the close marks the end of the body, so such a connection
    // cannot be kept.
    keep_open = keep_alive_ && !stopping_ && response.declare_length && !fault.close_after;
  }

  std::string head =
      "HTTP/1.1 " + std::to_string(response.status) + " " + reason_phrase(response.status) + "\r\n";
  for (const auto& [name, value] : response.headers) head += name + ": " + value + "\r\n";
  // Gives the full length even when `close_after` cuts the body: of 100 bytes with a cut at 30,
  // the client is promised 100 and gets 30. Responses 204 and 304 carry no body in HTTP, so they
  // get no length.
  if (response.declare_length && response.status != 304 && response.status != 204) {
    const std::uint64_t length =
        response.file_body ? response.file_body->length : response.body.size();
    head += "content-length: " + std::to_string(length) + "\r\n";
  }
  head += keep_open ? "\r\n" : "connection: close\r\n\r\n";
  if (!send_all(fd, head)) return false;

  if (response.file_body) {
    // Runs before each piece of a file, even when `drip_bytes` is 0 and the pieces are up to 1
    // MiB.
    const auto drip = [&] { return pause_for(fault.drip_pause); };
    FileSlice rest = *response.file_body;
    if (fault.close_after) rest.length = std::min<std::uint64_t>(rest.length, *fault.close_after);
    // With 100 bytes and a stall after 40, bytes 0 to 39 are sent, the stall follows, and the rest
    // starts 40 further on with length 60. A stall point past the end sends everything and then
    // stalls.
    if (fault.stall_after) {
      FileSlice first = rest;
      first.length = std::min<std::uint64_t>(rest.length, *fault.stall_after);
      if (!send_file_slice(fd, first, fault.drip_bytes, drip) || !stall_on(fd, fault.stall)) {
        return false;
      }
      rest.offset += first.length;
      rest.length -= first.length;
    }
    // The slice is sent first in the expression, so it goes out even when the connection is to be
    // closed.
    return send_file_slice(fd, rest, fault.drip_bytes, drip) && keep_open;
  }
  std::string_view body = response.body;
  if (fault.close_after) body = body.substr(0, *fault.close_after);
  if (fault.stall_after) {
    // For a body in memory, the part before the stall goes out in one go; only what follows it is
    // dripped.
    const std::string_view first = body.substr(0, *fault.stall_after);
    if (!send_all(fd, first) || !stall_on(fd, fault.stall)) return false;
    body.remove_prefix(first.size());
  }
  // Ten bytes with `drip_bytes` 4 go out as 4, 4 and 2, with a pause before each.
  std::size_t piece = fault.drip_bytes == 0 ? body.size() : fault.drip_bytes;
  while (!body.empty()) {
    if (fault.drip_bytes != 0 && !pause_for(fault.drip_pause)) return false;
    std::string_view part = body.substr(0, piece);
    if (!send_all(fd, part)) return false;
    body.remove_prefix(part.size());
  }
  return keep_open;
}

}  // namespace harventa::cloud::test_support
