/*
 * Checks how API clients keep, share and replace their connections, by comparing how many
 * connections a test service accepted with how many requests were sent. The fixture sets up a
 * keep-alive service with a /ping route, and each test builds its clients against that service's
 * address. Scripted faults and dropped connections then produce the cases in which a kept
 * connection cannot carry the next request.
 */
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <thread>
#include <vector>

#include "harventa/cloud/api_client.hpp"
#include "harventa/cloud/testing/test_service.hpp"
#include "harventa/core/platform/descriptors.hpp"

namespace harventa::cloud {
namespace {

using test_support::TestResponse;
using test_support::TestService;

class ConnectionReuseTest : public testing::Test {
 protected:
  ConnectionReuseTest() {
    // The connection counts in the tests depend on a service that leaves connections open between
    // requests, so this is set before anything is sent.
    service.set_keep_alive(true);
    service.on("GET", "/ping", [](const test_support::TestRequest&) {
      TestResponse response;
      response.body = "pong";
      return response;
    });
  }

  static ApiClient make_client(const TestService& on) {
    auto made = new_api_client(on.base_url());
    EXPECT_TRUE(made.has_value());
    return *made;
  }

  static bool ping(const ApiClient& client) {
    auto answer = send_and_read(client, "GET", "/ping", {}, std::nullopt, 64);
    return answer.has_value() && answer->status == 200 && answer->body == "pong";
  }

  TestService service;
};

TEST_F(ConnectionReuseTest, CopiesOfAClientShareOneConnection) {
  ApiClient first = make_client(service);
  ApiClient copy = first;
  ASSERT_TRUE(ping(first));
  ASSERT_TRUE(ping(copy));
  ASSERT_TRUE(ping(first));
  // Three requests travel over one connection: the copy takes the one that first left behind, and
  // first gets it back afterwards.
  EXPECT_EQ(service.accepted_connections(), 1u);
  EXPECT_EQ(service.requests().size(), 3u);

  ApiClient other = make_client(service);
  ASSERT_TRUE(ping(other));
  // A client from its own new_api_client call does not draw on that connection, so its first
  // request raises the count from 1 to 2.
  EXPECT_EQ(service.accepted_connections(), 2u);
}

// The port of the peer `fd` is connected to on 127.0.0.1, or 0.
std::uint16_t loopback_peer_port(int fd) {
  sockaddr_in peer{};
  socklen_t size = sizeof peer;
  // getpeername fails for files, pipes and unconnected sockets, so the caller can pass whatever
  // descriptor it finds.
  if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) != 0 ||
      peer.sin_family != AF_INET || ntohl(peer.sin_addr.s_addr) != INADDR_LOOPBACK) {
    return 0;
  }
  return ntohs(peer.sin_port);
}

// A program started while a request runs (the web view's process, an
// installer) inherits neither its connection nor what the client keeps.
TEST_F(ConnectionReuseTest, EveryDescriptorOfARequestIsClosedOnExec) {
  // Listed before the client exists, so that what the client and its request open shows up as new.
  // The binary search below needs this list in ascending order.
  const std::vector<int> before = core::open_descriptors();
  ApiClient client = make_client(service);
  // The answer stays in scope with its body unread, which keeps the request's connection in use
  // while the descriptors are examined.
  auto answer = send_request(client, "GET", "/ping", {});
  ASSERT_TRUE(answer.has_value());
  int connections = 0;
  for (const int fd : core::open_descriptors()) {
    if (std::ranges::binary_search(before, fd)) continue;
    // A socket accepted by the service has the client's port as its peer, so only the client's end
    // is counted here.
    if (loopback_peer_port(fd) == service.port()) ++connections;
    std::error_code ignored;
    // For a descriptor closed since the listing, fcntl returns -1, which has the FD_CLOEXEC bit
    // set and so passes.
    EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0)
        << "descriptor " << fd << ": "
        << std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), ignored);
  }
  EXPECT_EQ(connections, 1);
}

TEST_F(ConnectionReuseTest, AnswersThatCloseTheirConnectionAreNotReused) {
  ApiClient client = make_client(service);
  TestResponse cut;
  cut.body = std::string(100, 'x');
  cut.fault.close_after = 10;
  service.script("/ping", cut);
  // The scripted answer spoils this one ping and its connection. The next two share a second
  // connection, hence 2 accepted and not 3.
  EXPECT_FALSE(ping(client));
  ASSERT_TRUE(ping(client));
  ASSERT_TRUE(ping(client));
  EXPECT_EQ(service.accepted_connections(), 2u);
}

TEST_F(ConnectionReuseTest, AConnectionTheServiceClosedIsReplaced) {
  ApiClient client = make_client(service);
  ASSERT_TRUE(ping(client));
  service.drop_connections();
  // The client still holds the dropped connection here and has to replace it without the caller
  // seeing a failure.
  ASSERT_TRUE(ping(client));
  EXPECT_EQ(service.accepted_connections(), 2u);
}

TEST_F(ConnectionReuseTest, APostIsSentOnceWhenTheServiceDropsAKeptAliveConnection) {
  service.on("POST", "/token", [](const test_support::TestRequest&) {
    TestResponse response;
    response.body = "rotated";
    return response;
  });
  ApiClient client = make_client(service);
  ASSERT_TRUE(ping(client));
  TestResponse silent;
  silent.fault.hang_up = true;
  service.script("/token", silent);
  auto answer =
      send_and_read(client, "POST", "/token", {}, std::string_view("refresh_token=r"), 64);
  // The service may have acted on the POST before it hung up, so the client reports the failure
  // instead of sending it again.
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error().kind, ApiError::Kind::Network);
  EXPECT_EQ(service.request_count("/token"), 1u);

  // A POST never takes a kept connection.
  ASSERT_TRUE(send_and_read(client, "POST", "/token", {}, std::string_view("r"), 64));
  // One connection for the ping and one for each POST; a POST sent over the ping's connection
  // would make the count lower.
  EXPECT_EQ(service.accepted_connections(), 3u);
}

TEST_F(ConnectionReuseTest, ANewConnectionClosedWithoutAnswerIsANetworkFailure) {
  TestResponse silent;
  silent.fault.hang_up = true;
  service.script("/ping", silent);
  // The scripted hang-up spends itself on one request, so a silent second try would get "pong" and
  // fail this test.
  auto answer = send_and_read(make_client(service), "GET", "/ping", {}, std::nullopt, 64);
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error().kind, ApiError::Kind::Network);
}

TEST_F(ConnectionReuseTest, CopiesMayBeUsedFromSeveralThreadsAtOnce) {
  constexpr int kThreads = 4;
  constexpr int kRequestsEach = 25;
  ApiClient client = make_client(service);
  std::atomic<int> succeeded = 0;
  std::vector<std::jthread> workers;
  for (int i = 0; i < kThreads; ++i) {
    workers.emplace_back([copy = client, &succeeded] {
      for (int n = 0; n < kRequestsEach; ++n) succeeded += ping(copy) ? 1 : 0;
    });
  }
  // Destroying the jthreads joins them, so both counts are final before they are compared.
  workers.clear();
  EXPECT_EQ(succeeded, kThreads * kRequestsEach);
  // At most 4 requests are under way at once, so the 100 requests need no more than 4 connections.
  EXPECT_LE(service.accepted_connections(), static_cast<std::size_t>(kThreads));
}

}  // namespace
}  // namespace harventa::cloud
