#include "harventa/cloud/callback_listener.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <future>
#include <thread>
#include <vector>

#include "harventa/cloud/testing/raw_http.hpp"

namespace harventa::cloud {
namespace {

using namespace std::chrono_literals;
using test_support::connect_loopback;
using test_support::raw_http_exchange;
using test_support::raw_http_get;

BoundListener bind_any() {
  const std::uint16_t any[] = {0};
  auto bound = bind_callback_listener(any);
  EXPECT_TRUE(bound);
  return std::move(*bound);
}

struct Wait {
  BoundListener bound = bind_any();
  std::future<std::expected<std::string, OAuthError>> result;

  explicit Wait(std::string state, std::chrono::milliseconds limit = 20s,
                std::chrono::milliseconds head_wait = kRequestHeadWait) {
    result = std::async(std::launch::async, [this, state, limit, head_wait] {
      return await_oauth_callback(bound.listener, state, limit, head_wait);
    });
  }
};

// A connection to 127.0.0.1:port that sends nothing, started without waiting
// for the listener to take it; -1 when it cannot be.
int idle_connection(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 &&
      errno != EINPROGRESS) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// A client that sends a request line one byte every 20 ms and never ends it.
// It stops when the listener answers or closes the connection, or gives up
// after 1,000 bytes.
class SlowClient {
 public:
  explicit SlowClient(std::uint16_t port) : thread_([this, port] { run(port); }) {}
  ~SlowClient() { finish(); }

  // What the listener answered, once it did.
  const std::string& answer() {
    finish();
    return answer_;
  }
  bool gave_up() const { return gave_up_; }

 private:
  void finish() {
    if (thread_.joinable()) thread_.join();
  }

  void run(std::uint16_t port) {
    const int fd = connect_loopback(port);
    if (fd < 0) return;
    ::send(fd, "GET /", 5, MSG_NOSIGNAL);
    for (int sent = 0; sent < 1000; ++sent) {
      std::this_thread::sleep_for(20ms);
      pollfd answered{fd, POLLIN, 0};
      if (::poll(&answered, 1, 0) > 0 || ::send(fd, "a", 1, MSG_NOSIGNAL) != 1) {
        char chunk[4096];
        for (ssize_t got; (got = ::recv(fd, chunk, sizeof chunk, 0)) > 0;) {
          answer_.append(chunk, static_cast<std::size_t>(got));
        }
        ::close(fd);
        return;
      }
    }
    gave_up_ = true;
    ::close(fd);
  }

  std::string answer_;
  std::atomic<bool> gave_up_ = false;
  std::thread thread_;
};

TEST(CallbackListener, SkipsTakenPortsAndReportsNoneFreeWhenAllAre) {
  BoundListener first = bind_any();
  BoundListener second = bind_any();
  const std::uint16_t both[] = {first.port, second.port};
  auto none = bind_callback_listener(both);
  ASSERT_FALSE(none);
  EXPECT_EQ(describe_oauth_error(none.error()), "no free callback port on 127.0.0.1");
  EXPECT_FALSE(bind_callback_listener({}));

  const std::uint16_t free_port = [] {
    BoundListener probe = bind_any();
    return probe.port;
  }();
  const std::uint16_t first_taken[] = {first.port, free_port};
  auto bound = bind_callback_listener(first_taken);
  ASSERT_TRUE(bound);
  EXPECT_EQ(bound->port, free_port);
  EXPECT_EQ(redirect_address(bound->port),
            "http://127.0.0.1:" + std::to_string(free_port) + "/callback");
}

TEST(CallbackListener, AnswersStrayRequestsAndEndsWithTheCode) {
  Wait wait("st8");
  const std::uint16_t port = wait.bound.port;

  const std::string favicon = raw_http_get(port, "/favicon.ico");
  EXPECT_TRUE(favicon.starts_with("HTTP/1.1 404 Not Found\r\n")) << favicon;
  EXPECT_NE(favicon.find("<h1>Pagina non trovata</h1><p></p>"), std::string::npos);
  const std::string post =
      raw_http_exchange(port, "POST /callback?state=st8&code=c HTTP/1.1\r\n\r\n");
  EXPECT_TRUE(post.starts_with("HTTP/1.1 404 Not Found\r\n")) << post;
  const std::string not_a_url = raw_http_exchange(port, "GET /call\tback HTTP/1.1\r\n\r\n");
  EXPECT_TRUE(not_a_url.starts_with("HTTP/1.1 400 Bad Request\r\n")) << not_a_url;
  EXPECT_NE(
      not_a_url.find("<h1>Richiesta non valida</h1><p>Torna a HARVENTA DESKTOP e riprova.</p>"),
      std::string::npos);

  const std::string done = raw_http_get(port, "/callback?code=abc%2Bd&state=st8");
  const std::string body =
      "<!doctype html><html lang=\"it\"><meta charset=\"utf-8\"><title>HARVENTA DESKTOP</title>"
      "<body style=\"font-family:system-ui,sans-serif;background:#0b0b0c;color:#f2f2f2;"
      "display:grid;place-items:center;height:100vh;margin:0\"><main style=\"max-width:32rem;"
      "text-align:center\"><h1>Accesso completato</h1><p>Puoi chiudere questa pagina e tornare "
      "a HARVENTA DESKTOP.</p></main></body></html>";
  EXPECT_EQ(done,
            "HTTP/1.1 200 OK\r\n"
            "Content-Type: text/html; charset=utf-8\r\n"
            "Content-Length: " +
                std::to_string(body.size()) +
                "\r\n"
                "Content-Security-Policy: default-src 'none'; style-src 'unsafe-inline'\r\n"
                "Cache-Control: no-store\r\nReferrer-Policy: no-referrer\r\n"
                "Connection: close\r\n\r\n" +
                body);
  auto code = wait.result.get();
  ASSERT_TRUE(code);
  EXPECT_EQ(*code, "abc+d");
  EXPECT_FALSE(wait.bound.listener.is_open());
  EXPECT_EQ(raw_http_get(port, "/callback"), "");  // nobody listens any more
}

TEST(CallbackListener, EndsEachFailureWithItsPage) {
  struct Case {
    std::string target;
    std::string page;
    OAuthError::Kind kind;
  };
  const Case cases[] = {
      {"/callback?error=access_denied&state=s", "200 OK", OAuthError::Kind::Denied},
      {"/callback?error=&state=s&code=c", "200 OK", OAuthError::Kind::Denied},
      {"/callback?error=access_denied&state=other", "400 Bad Request",
       OAuthError::Kind::StateMismatch},
      {"/callback?code=c", "400 Bad Request", OAuthError::Kind::StateMismatch},
      {"/callback?state=s&code=", "400 Bad Request", OAuthError::Kind::InvalidCallback},
      {"/callback?state=s", "400 Bad Request", OAuthError::Kind::InvalidCallback},
      {"/callback?state=s&code=" + std::string(513, 'c'), "400 Bad Request",
       OAuthError::Kind::InvalidCallback},
  };
  for (const Case& c : cases) {
    Wait wait("s");
    const std::string answer = raw_http_get(wait.bound.port, c.target);
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 " + c.page + "\r\n")) << c.target << answer;
    auto result = wait.result.get();
    ASSERT_FALSE(result) << c.target;
    EXPECT_EQ(result.error().kind, c.kind) << c.target;
  }
  Wait mismatch("s");
  EXPECT_NE(
      raw_http_get(mismatch.bound.port, "/callback?state=x")
          .find("<h1>Richiesta non valida</h1><p>Questa risposta non appartiene all'accesso in "
                "corso. Riprova da HARVENTA DESKTOP.</p>"),
      std::string::npos);
  mismatch.result.get();
}

TEST(CallbackListener, AcceptsACodeOf512Bytes) {
  Wait wait("s");
  const std::string code(512, 'k');
  EXPECT_TRUE(raw_http_get(wait.bound.port, "/callback?state=s&code=" + code)
                  .starts_with("HTTP/1.1 200 OK"));
  EXPECT_EQ(wait.result.get().value(), code);
}

TEST(CallbackListener, AnswersASilentConnectionAfterFiveSecondsAndGoesOn) {
  EXPECT_EQ(kRequestHeadWait, 5s);
  Wait wait("s", 20s, 300ms);
  const auto start = std::chrono::steady_clock::now();
  const std::string silent = raw_http_exchange(wait.bound.port, "");
  EXPECT_GE(std::chrono::steady_clock::now() - start, 290ms);
  EXPECT_TRUE(silent.starts_with("HTTP/1.1 404 Not Found\r\n")) << silent;
  EXPECT_TRUE(
      raw_http_get(wait.bound.port, "/callback?state=s&code=c").starts_with("HTTP/1.1 200"));
  EXPECT_EQ(wait.result.get().value(), "c");
}

TEST(CallbackListener, ASlowClientGetsItsHeadWaitInAllAndCannotHoldTheTimeLimit) {
  {
    Wait wait("s", 10min, 200ms);
    SlowClient slow(wait.bound.port);
    const std::string answer = slow.answer();
    EXPECT_FALSE(slow.gave_up()) << "answered while it was still sending";
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 404 Not Found\r\n")) << answer;
    EXPECT_TRUE(
        raw_http_get(wait.bound.port, "/callback?state=s&code=c").starts_with("HTTP/1.1 200"));
    EXPECT_EQ(wait.result.get().value(), "c");
  }
  Wait wait("s", 300ms, 10min);
  SlowClient slow(wait.bound.port);
  const auto result = wait.result.get();
  EXPECT_FALSE(slow.gave_up()) << "the time limit passed while it was still sending";
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, OAuthError::Kind::TimedOut);
  EXPECT_EQ(slow.answer(), "");
}

// The callback is answered while the idle connections are still held open,
// also when there are more than the listener reads at once.
TEST(CallbackListener, IdleConnectionsDoNotHoldUpTheCallback) {
  for (const int idle_count : {15, 40}) {
    Wait wait("s", 10min, 10min);
    std::vector<int> idle;
    for (int i = 0; i < idle_count; ++i) idle.push_back(idle_connection(wait.bound.port));
    ASSERT_EQ(std::count(idle.begin(), idle.end(), -1), 0);
    auto callback = std::async(std::launch::async, [port = wait.bound.port] {
      return raw_http_get(port, "/callback?state=s&code=c");
    });
    const bool served_while_held = callback.wait_for(20s) == std::future_status::ready;
    for (const int fd : idle) ::close(fd);
    EXPECT_TRUE(served_while_held) << idle_count;
    EXPECT_TRUE(callback.get().starts_with("HTTP/1.1 200 OK\r\n")) << idle_count;
    EXPECT_EQ(wait.result.get().value(), "c");
  }
}

// True once the peer has acknowledged every byte sent on `fd`: they wait in its
// receive queue.
bool all_acknowledged(int fd) {
  tcp_info info{};
  socklen_t size = sizeof info;
  return ::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &size) == 0 && info.tcpi_unacked == 0;
}

// With the listener's places full, a newer connection pushes out an idle one,
// never the browser's redirect whose head has come whole.
TEST(CallbackListener, AFullListenerKeepsTheCompleteHeadAndDropsAnIdleConnection) {
  BoundListener bound = bind_any();
  // All wait in the backlog before the listener takes the first: the
  // redirect, whole, then 32 connections that send nothing.
  const int redirect = connect_loopback(bound.port);
  ASSERT_GE(redirect, 0);
  const std::string request = "GET /callback?state=s&code=c HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  ASSERT_EQ(::send(redirect, request.data(), request.size(), MSG_NOSIGNAL),
            static_cast<ssize_t>(request.size()));
  for (int look = 0; look < 1000 && !all_acknowledged(redirect); ++look) {
    std::this_thread::sleep_for(10ms);
  }
  ASSERT_TRUE(all_acknowledged(redirect));
  std::vector<int> idle;
  for (int i = 0; i < 32; ++i) idle.push_back(connect_loopback(bound.port));
  ASSERT_EQ(std::count(idle.begin(), idle.end(), -1), 0);

  const auto code = await_oauth_callback(bound.listener, "s", 10s, 10min);
  std::string answer;
  char chunk[4096];
  for (ssize_t got; (got = ::recv(redirect, chunk, sizeof chunk, 0)) > 0;) {
    answer.append(chunk, static_cast<std::size_t>(got));
  }
  ::close(redirect);
  for (const int fd : idle) ::close(fd);
  ASSERT_TRUE(code) << describe_oauth_error(code.error());
  EXPECT_EQ(*code, "c");
  EXPECT_TRUE(answer.starts_with("HTTP/1.1 200 OK\r\n")) << answer;
}

TEST(CallbackListener, TimesOutAndClosesTheListener) {
  Wait wait("s", 150ms);
  auto result = wait.result.get();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, OAuthError::Kind::TimedOut);
  EXPECT_EQ(raw_http_get(wait.bound.port, "/callback?state=s&code=c"), "");
}

}  // namespace
}  // namespace harventa::cloud
