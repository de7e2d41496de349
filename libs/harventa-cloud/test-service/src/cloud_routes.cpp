/*
 * Answers the health, catalog snapshot and media requests of a test server from values held in
 * memory. The constructor registers three handlers, and the setters change what those handlers
 * send from the next request on. Both sides share one State object and take its mutex, so content
 * can be replaced while the server is running. The free functions build the JSON bodies and are
 * also used for the error answers.
 */
#include "harventa/cloud/testing/cloud_routes.hpp"

#include <map>
#include <mutex>
#include <nlohmann/json.hpp>

#include "harventa/core/json.hpp"

namespace harventa::cloud::test_support {

struct CloudRoutes::State {
  std::mutex mutex;
  std::string health = health_body();
  // Empty until set_snapshot is called, and until then the snapshot route answers 503.
  std::optional<std::string> snapshot;
  std::optional<std::string> etag;
  // The transparent comparator lets the media handler look up a string_view without building a
  // string.
  std::map<std::string, std::string, std::less<>> media;
};

namespace {

std::string media_type(std::string_view reference) {
  // The comparison is case-sensitive, so icon.PNG is sent as application/octet-stream.
  if (reference.ends_with(".png")) return "image/png";
  if (reference.ends_with(".jpg")) return "image/jpeg";
  if (reference.ends_with(".webp")) return "image/webp";
  return "application/octet-stream";
}

TestResponse respond(int status, HeaderPairs headers, std::string body) {
  TestResponse response;
  response.status = status;
  response.headers = std::move(headers);
  response.body = std::move(body);
  return response;
}

// The body must already be serialised JSON, as it is sent unchanged.
TestResponse json_answer(int status, std::string body) {
  return respond(status, {{"content-type", "application/json"}}, std::move(body));
}

}  // namespace

std::string error_envelope(std::string_view code, std::string_view message) {
  core::Json detail = {{"code", code}, {"message", message}, {"request_id", "req-test-0001"}};
  return core::write_json({{"error", detail}});
}

TestResponse error_answer(int status, std::string_view code, std::string_view message) {
  return json_answer(status, error_envelope(code, message));
}

std::string health_body(std::string_view environment) {
  return core::write_json({{"status", "ok"},
                           {"service", "harventa-desktop-api"},
                           {"api_version", "v1"},
                           {"environment", environment},
                           {"admin_api", "disabled"},
                           {"time", "2026-10-23T12:00:00Z"}});
}

CloudRoutes::CloudRoutes(TestService& service) : state_(std::make_shared<State>()) {
  // Each handler holds its own shared_ptr to the state, so the state outlives this object for as
  // long as the service keeps the handlers.
  service.on("GET", "/v1/health", [state = state_](const TestRequest&) {
    std::lock_guard lock(state->mutex);
    return json_answer(200, state->health);
  });

  service.on("GET", "/v1/catalog/snapshot", [state = state_](const TestRequest& request) {
    std::lock_guard lock(state->mutex);
    if (!state->snapshot) return error_answer(503, "service_unavailable", "no catalog yet");
    // A client that sends back the current tag gets 304 with no body. Without a stored tag the
    // full snapshot is sent each time.
    if (state->etag && request.header("if-none-match") == state->etag) {
      return respond(304, {{"etag", *state->etag}}, {});
    }
    TestResponse response = json_answer(200, *state->snapshot);
    if (state->etag) response.headers.emplace_back("etag", *state->etag);
    return response;
  });

  service.on_prefix("GET", "/v1/media/", [state = state_](const TestRequest& request) {
    // Skips the 10 characters of "/v1/media/", so /v1/media/icon.png looks up icon.png. The view
    // points into the request, which outlives this call.
    std::string_view reference = std::string_view(request.path).substr(10);
    std::lock_guard lock(state->mutex);
    auto found = state->media.find(reference);
    if (found == state->media.end()) return error_answer(404, "not_found", "no such media");
    return respond(200, {{"content-type", media_type(reference)}}, found->second);
  });
}

void CloudRoutes::set_health(std::string body) {
  std::lock_guard lock(state_->mutex);
  state_->health = std::move(body);
}

void CloudRoutes::set_snapshot(std::string body, std::optional<std::string> etag) {
  // Body and tag change under one lock, so no request can pair a new body with the old tag.
  // Passing no tag clears the previous one.
  std::lock_guard lock(state_->mutex);
  state_->snapshot = std::move(body);
  state_->etag = std::move(etag);
}

void CloudRoutes::put_media(std::string reference, std::string bytes) {
  std::lock_guard lock(state_->mutex);
  state_->media[std::move(reference)] = std::move(bytes);
}

}  // namespace harventa::cloud::test_support
