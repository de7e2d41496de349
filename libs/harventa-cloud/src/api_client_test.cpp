#include "harventa/cloud/api_client.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <variant>

#include "harventa/cloud/endpoints.hpp"
#include "harventa/cloud/testing/cloud_routes.hpp"
#include "harventa/cloud/testing/test_service.hpp"

namespace harventa::cloud {
namespace {

using test_support::CloudRoutes;
using test_support::TestResponse;
using test_support::TestService;

using namespace std::chrono_literals;

TestResponse respond(int status, std::string body, test_support::HeaderPairs headers = {}) {
  TestResponse response;
  response.status = status;
  response.body = std::move(body);
  response.headers = std::move(headers);
  return response;
}

std::string minimal_snapshot(std::string_view padding = "") {
  return R"({"schema_version":1,"environment":"local","revision":7,)"
         R"("generated_at":"2026-10-23T12:00:00Z","products":[")" +
         std::string(padding) + R"("],"releases":[],"announcements":[]})";
}

class ApiClientTest : public testing::Test {
 protected:
  ApiClient client(std::chrono::milliseconds wait_limit = 30s) {
    auto made = new_api_client(service.base_url(), {.wait_limit = wait_limit});
    EXPECT_TRUE(made.has_value());
    return *made;
  }

  TestService service;
  CloudRoutes routes{service};
};

TEST(ApiClientBase, AcceptsOriginsAndRefusesEverythingElse) {
  struct Case {
    std::string_view given;
    std::optional<std::string_view> kept;  // nullopt: refused
  };
  const Case cases[] = {
      {"https://api.example.com/", "https://api.example.com"},
      {"https://api.example.com///", "https://api.example.com"},
      {"https://api.example.com:8443", "https://api.example.com:8443"},
      {"http://localhost:8080/", "http://localhost:8080"},
      {"http://127.0.0.1", "http://127.0.0.1"},
      {"http://[::1]:9000", "http://[::1]:9000"},
      {"http://api.example.com", std::nullopt},
      {"http://127.0.0.2", std::nullopt},
      {"https://api.example.com/v1", std::nullopt},
      {"https://api.example.com?", std::nullopt},
      {"https://api.example.com#", std::nullopt},
      {"https://user@api.example.com", std::nullopt},
      {"https://user:secret@api.example.com", std::nullopt},
      {"ftp://api.example.com", std::nullopt},
      {"not a url", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    auto made = new_api_client(c.given);
    if (c.kept) {
      ASSERT_TRUE(made.has_value());
      EXPECT_EQ(made->api_base(), *c.kept);
    } else {
      ASSERT_FALSE(made.has_value());
      EXPECT_EQ(made.error().kind, ClientConfigError::Kind::InsecureBase);
      EXPECT_EQ(made.error().payload, c.given);
      EXPECT_EQ(describe_client_config_error(made.error()),
                "the API address must be https, or http on the loopback interface: " +
                    std::string(c.given));
      EXPECT_EQ(debug_client_config_error(made.error()),
                "InsecureBase(" + std::string(c.given) + ")");
    }
  }
}

TEST(ApiClientBase, TheBuildsServiceBaseIsAccepted) {
  auto made = new_api_client(production_service_base());
  ASSERT_TRUE(made.has_value()) << describe_client_config_error(made.error());
}

TEST_F(ApiClientTest, ReadsHealthWithThePolicyHeaders) {
  auto health = fetch_health(client());
  ASSERT_TRUE(health.has_value()) << describe_api_error(health.error());
  EXPECT_EQ(health->environment, ServiceEnvironment::local);
  EXPECT_EQ(health->time, "2026-10-23T12:00:00Z");

  auto requests = service.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].header("user-agent"), "harventa-desktop/0.0.1");
  EXPECT_EQ(requests[0].header("accept"), "application/json");
  EXPECT_FALSE(requests[0].header("accept-encoding").has_value());
  EXPECT_FALSE(requests[0].header("cookie").has_value());
}

TEST_F(ApiClientTest, SendsOnlyTheHeadersOfTheRequest) {
  const std::string reference = std::string(64, 'a') + ".png";
  routes.put_media(reference, "bytes");
  ASSERT_TRUE(fetch_media(client(), reference));
  ASSERT_TRUE(fetch_health(client()));
  auto requests = service.requests();
  ASSERT_EQ(requests.size(), 2u);
  const test_support::HeaderPairs media_headers = {{"Host", service.base_url().substr(7)},
                                                   {"User-Agent", "harventa-desktop/0.0.1"}};
  EXPECT_EQ(requests[0].headers, media_headers);
  test_support::HeaderPairs health_headers = media_headers;
  health_headers.emplace_back("accept", "application/json");
  EXPECT_EQ(requests[1].headers, health_headers);
}

TEST_F(ApiClientTest, DoesNotFollowRedirects) {
  service.script("/v1/health", respond(301, "", {{"location", service.base_url() + "/elsewhere"}}));
  auto health = fetch_health(client());
  ASSERT_FALSE(health.has_value());
  EXPECT_EQ(health.error().kind, ApiError::Kind::Http);
  EXPECT_EQ(health.error().status, 301);
  EXPECT_EQ(service.request_count("/elsewhere"), 0u);
}

TEST_F(ApiClientTest, IgnoresProxySettingsOfTheEnvironment) {
  for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "ALL_PROXY"}) {
    ::setenv(name, "http://127.0.0.1:9", 1);
  }
  ::unsetenv("no_proxy");
  ::unsetenv("NO_PROXY");
  auto health = fetch_health(client());
  for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "ALL_PROXY"}) {
    ::unsetenv(name);
  }
  EXPECT_TRUE(health.has_value());
  EXPECT_EQ(service.request_count("/v1/health"), 1u);
}

TEST_F(ApiClientTest, PrintsNothingOfARequest) {
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  auto answer = send_and_read(client(), "GET", "/v1/health",
                              {{"authorization", "Bearer secret-token-1"}}, std::nullopt, 1024);
  std::string printed = testing::internal::GetCapturedStdout();
  printed += testing::internal::GetCapturedStderr();
  ASSERT_TRUE(answer.has_value()) << describe_api_error(answer.error());
  EXPECT_EQ(service.requests().back().header("authorization"), "Bearer secret-token-1");
  EXPECT_EQ(printed, "");
}

TEST_F(ApiClientTest, WaitLimitAppliesToEachWaitNotToTheWholeTransfer) {
  TestResponse slow_head = respond(200, test_support::health_body());
  slow_head.fault.head_delay = 1500ms;
  TestResponse dripping = respond(200, test_support::health_body());
  dripping.fault.drip_bytes = 20;
  dripping.fault.drip_pause = 100ms;  // about a second in all
  TestResponse stalled = respond(200, test_support::health_body());
  stalled.fault.drip_bytes = 40;
  stalled.fault.drip_pause = 1500ms;
  const struct {
    const char* name;
    const TestResponse& answer;
    std::chrono::milliseconds wait_limit;
    bool read;
  } cases[] = {
      {"a head later than the limit", slow_head, 300ms, false},
      {"a body that keeps coming within the limit", dripping, 500ms, true},
      {"a body that stalls past the limit", stalled, 300ms, false},
  };
  for (const auto& c : cases) {
    service.script("/v1/health", c.answer);
    auto health = fetch_health(client(c.wait_limit));
    ASSERT_EQ(health.has_value(), c.read) << c.name;
    if (!health) {
      EXPECT_EQ(health.error().kind, ApiError::Kind::Network) << c.name;
    }
  }
}

TEST_F(ApiClientTest, BodyLimitAcceptsExactlyTheLimit) {
  for (bool declared : {true, false}) {
    SCOPED_TRACE(declared ? "declared length" : "length by closing");
    TestResponse exact = respond(200, std::string(kMediaLimit, 'x'));
    exact.declare_length = declared;
    service.script("/v1/media/a.png", exact);
    auto bytes = fetch_media(client(), "a.png");
    ASSERT_TRUE(bytes.has_value()) << describe_api_error(bytes.error());
    EXPECT_EQ(bytes->size(), kMediaLimit);

    TestResponse over = respond(200, std::string(kMediaLimit + 1, 'x'));
    over.declare_length = declared;
    service.script("/v1/media/a.png", over);
    auto refused = fetch_media(client(), "a.png");
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().kind, ApiError::Kind::InvalidAnswer);
    EXPECT_EQ(refused.error().text, "body larger than 5242880 bytes");
  }
}

TEST_F(ApiClientTest, SnapshotLimitIsThirtyTwoMebibytes) {
  EXPECT_EQ(ClientOptions{}.snapshot_limit, 32u * 1024 * 1024);
  const std::size_t overhead = minimal_snapshot().size();
  const std::size_t limit = overhead + 1000;
  const ApiClient limited = new_api_client(service.base_url(), {.snapshot_limit = limit}).value();
  routes.set_snapshot(minimal_snapshot(std::string(limit - overhead, 'p')), {});
  auto exact = fetch_catalog_snapshot(limited, std::nullopt);
  ASSERT_TRUE(exact.has_value()) << describe_api_error(exact.error());

  routes.set_snapshot(minimal_snapshot(std::string(limit - overhead + 1, 'p')), {});
  auto over = fetch_catalog_snapshot(limited, std::nullopt);
  ASSERT_FALSE(over.has_value());
  EXPECT_EQ(over.error().text, "body larger than " + std::to_string(limit) + " bytes");
}

TEST_F(ApiClientTest, ConnectionClosedEarlyIsANetworkFailure) {
  TestResponse cut = respond(200, std::string(1000, 'x'));
  cut.fault.close_after = 100;
  service.script("/v1/media/a.png", cut);
  auto bytes = fetch_media(client(), "a.png");
  ASSERT_FALSE(bytes.has_value());
  EXPECT_EQ(bytes.error().kind, ApiError::Kind::Network);
}

TEST_F(ApiClientTest, RefusedAnswersCarryTheEnvelopeWhenReadable) {
  auto fetch = [&] { return fetch_media(client(), "missing.png"); };
  auto with_envelope = fetch();
  ASSERT_FALSE(with_envelope.has_value());
  EXPECT_EQ(with_envelope.error().kind, ApiError::Kind::Http);
  EXPECT_EQ(with_envelope.error().status, 404);
  ASSERT_TRUE(with_envelope.error().detail.has_value());
  EXPECT_EQ(with_envelope.error().detail->code, ServiceErrorCode::not_found);

  const std::string unreadable_bodies[] = {
      "not json",
      test_support::error_envelope("gone_fishing", "unknown code"),
      R"({"error":{"code":"internal","message":")" + std::string(64 * 1024, 'm') + "\"," +
          R"("request_id":"req-12345"}})",
  };
  for (const std::string& body : unreadable_bodies) {
    service.script("/v1/media/missing.png", respond(503, body));
    auto failed = fetch();
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().kind, ApiError::Kind::Http);
    EXPECT_EQ(failed.error().status, 503);
    EXPECT_FALSE(failed.error().detail.has_value());
  }
}

TEST_F(ApiClientTest, SnapshotEntityTagsAndNotModified) {
  routes.set_snapshot(minimal_snapshot(), "\"rev-7\"");
  auto first = fetch_catalog_snapshot(client(), std::nullopt);
  ASSERT_TRUE(first.has_value()) << describe_api_error(first.error());
  auto* modified = std::get_if<SnapshotModified>(&*first);
  ASSERT_NE(modified, nullptr);
  EXPECT_EQ(modified->etag, "\"rev-7\"");
  EXPECT_EQ(modified->snapshot.revision, 7u);

  auto second = fetch_catalog_snapshot(client(), modified->etag);
  ASSERT_TRUE(second.has_value());
  EXPECT_TRUE(std::holds_alternative<SnapshotNotModified>(*second));
  EXPECT_EQ(service.requests().back().header("if-none-match"), "\"rev-7\"");
}

TEST_F(ApiClientTest, EntityTagWithAnInvisibleByteIsNotKept) {
  service.script("/v1/catalog/snapshot", respond(200, minimal_snapshot(),
                                                 {{"etag", "\"bad\x01tag\""}, {"etag", "\"ok\""}}));
  auto fetched = fetch_catalog_snapshot(client(), std::nullopt);
  ASSERT_TRUE(fetched.has_value()) << describe_api_error(fetched.error());
  EXPECT_FALSE(std::get<SnapshotModified>(*fetched).etag.has_value());
}

TEST_F(ApiClientTest, SnapshotAcceptsOnly200And304) {
  for (int status : {204, 206, 302}) {
    SCOPED_TRACE(status);
    service.script("/v1/catalog/snapshot", respond(status, minimal_snapshot()));
    auto fetched = fetch_catalog_snapshot(client(), std::nullopt);
    ASSERT_FALSE(fetched.has_value());
    EXPECT_EQ(fetched.error().kind, ApiError::Kind::Http);
    EXPECT_EQ(fetched.error().status, status);
  }
  service.script("/v1/catalog/snapshot", respond(200, "{\"schema_version\":1}"));
  auto broken = fetch_catalog_snapshot(client(), std::nullopt);
  ASSERT_FALSE(broken.has_value());
  EXPECT_EQ(broken.error().kind, ApiError::Kind::InvalidAnswer);
}

TEST_F(ApiClientTest, SendsHeadersAndBodiesAsGiven) {
  service.on("POST", "/echo", [](const test_support::TestRequest& request) {
    return respond(201, request.body, {{"x-weird", "caf\xc3\xa9"}, {"x-plain", "yes"}});
  });
  auto answer = send_and_read(client(), "POST", "/echo",
                              {{"content-type", "application/json"}, {"x-order", "1"}},
                              std::string_view("{\"a\":1}"), 1024);
  ASSERT_TRUE(answer.has_value()) << describe_api_error(answer.error());
  EXPECT_EQ(answer->status, 201);
  EXPECT_EQ(answer->body, "{\"a\":1}");
  bool has_weird = false, has_plain = false;
  for (const auto& [name, value] : answer->headers) {
    has_weird = has_weird || name == "x-weird";
    has_plain = has_plain || name == "x-plain";
  }
  EXPECT_FALSE(has_weird);
  EXPECT_TRUE(has_plain);
  auto request = service.requests().back();
  EXPECT_EQ(request.header("content-type"), "application/json");
  EXPECT_EQ(request.header("x-order"), "1");
}

TEST_F(ApiClientTest, LargeRequestBodyHasOneLimitForTheWholeRequest) {
  service.on("POST", "/upload", [](const test_support::TestRequest& request) {
    return respond(200, std::to_string(request.body.size()));
  });
  TestResponse slow = respond(200, "slow");
  slow.fault.head_delay = 600ms;
  service.script("/upload", slow);
  std::string body(1024 * 1024 + 1, 'b');
  auto answer = send_and_read(client(200ms), "POST", "/upload", {}, body, 64);
  ASSERT_TRUE(answer.has_value()) << describe_api_error(answer.error());
  EXPECT_EQ(answer->body, "slow");

  service.script("/upload", slow);
  auto small =
      send_and_read(client(200ms), "POST", "/upload", {}, std::string(1024 * 1024, 'b'), 64);
  ASSERT_FALSE(small.has_value());
  EXPECT_EQ(small.error().kind, ApiError::Kind::Network);
}

TEST_F(ApiClientTest, UnreachableServiceIsANetworkFailure) {
  auto made = new_api_client("http://127.0.0.1:9");
  ASSERT_TRUE(made.has_value());
  auto health = fetch_health(*made);
  ASSERT_FALSE(health.has_value());
  EXPECT_EQ(health.error().kind, ApiError::Kind::Network);
  EXPECT_FALSE(health.error().text.empty());
}

}  // namespace
}  // namespace harventa::cloud
