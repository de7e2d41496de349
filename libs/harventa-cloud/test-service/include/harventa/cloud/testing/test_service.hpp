#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace harventa::cloud::test_support {

using HeaderPairs = std::vector<std::pair<std::string, std::string>>;

struct TestRequest {
  std::string method;
  std::string target;  // as sent, query included
  std::string path;    // target without its query
  HeaderPairs headers;
  std::string body;

  // First header of that name, compared without regard to case.
  std::optional<std::string> header(std::string_view name) const;
};

// How an answer misbehaves on the wire.
struct Fault {
  std::chrono::milliseconds head_delay{0};  // silence before the status line
  std::size_t drip_bytes = 0;               // body sent in pieces of this size...
  std::chrono::milliseconds drip_pause{0};  // ...with this pause before each piece
  std::optional<std::size_t> close_after;   // connection closed after this many body bytes
  bool hang_up = false;                     // connection closed without any answer
  std::optional<std::size_t> stall_after;   // silence after this many body bytes...
  std::chrono::milliseconds stall{0};       // ...this long, or until the peer hangs up
};

// A stretch of a file sent as the body, for files too large to copy per answer.
struct FileSlice {
  std::filesystem::path path;
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
};

struct TestResponse {
  int status = 200;
  HeaderPairs headers;
  std::string body;
  bool declare_length = true;  // false: no content-length, the body ends with the connection
  Fault fault;
  std::optional<FileSlice> file_body = std::nullopt;  // sent instead of `body` when set
};

using Handler = std::function<TestResponse(const TestRequest&)>;

// An HTTP/1.1 server on 127.0.0.1. Every answer closes its connection,
// unless keep-alive is on: then answers with a declared length and no
// closing fault leave it open for the next request.
// Requests are matched against scripted answers first, then exact routes,
// then prefix routes (longest prefix wins); anything else gets 404.
class TestService {
 public:
  explicit TestService(std::uint16_t port = 0);  // 0: an ephemeral port
  ~TestService();
  TestService(const TestService&) = delete;
  TestService& operator=(const TestService&) = delete;

  // Closes the listener and every connection and waits until no connection's
  // thread runs, so no handler is called any more; the destructor does it too.
  void stop();

  std::uint16_t port() const { return port_; }
  std::string base_url() const;  // "http://127.0.0.1:<port>"

  void on(std::string method, std::string path, Handler handler);
  void on_prefix(std::string method, std::string prefix, Handler handler);
  // The next request for this path gets this answer instead of its route's.
  void script(std::string path, TestResponse response);

  void set_keep_alive(bool on);
  // Closes every open connection, as a service does with idle ones.
  void drop_connections();
  std::size_t accepted_connections() const;
  // When peers closed their connection during a stall or a head delay, in that order.
  std::vector<std::chrono::steady_clock::time_point> stall_hang_ups() const;

  std::vector<TestRequest> requests() const;
  std::size_t request_count(std::string_view path) const;
  void clear_requests();

 private:
  struct Route {
    std::string method;
    std::string path;
    bool prefix;
    Handler handler;
  };

  void accept_loop();
  void serve(int fd);
  TestResponse answer(const TestRequest& request);
  // False when the connection must close after this answer.
  bool send_response(int fd, const TestResponse& response);
  bool pause_for(std::chrono::milliseconds duration);
  // Waits through a stall; false when the peer hung up or the service stops.
  bool stall_on(int fd, std::chrono::milliseconds duration);

  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::thread acceptor_;

  mutable std::mutex mutex_;
  std::condition_variable stopping_changed_;  // also signals a finished connection
  bool stopping_ = false;
  std::vector<Route> routes_;
  std::map<std::string, std::deque<TestResponse>> scripted_;
  std::vector<TestRequest> log_;
  std::size_t active_workers_ = 0;  // connection threads run detached
  std::vector<int> open_sockets_;
  bool keep_alive_ = false;
  std::size_t accepted_ = 0;
  std::vector<std::chrono::steady_clock::time_point> stall_hang_ups_;
};

}  // namespace harventa::cloud::test_support
