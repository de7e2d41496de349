#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "harventa/cloud/testing/test_service.hpp"

namespace harventa::cloud::test_support {

// The body of the service's error envelope with a fixed request id.
std::string error_envelope(std::string_view code, std::string_view message);
TestResponse error_answer(int status, std::string_view code, std::string_view message);

// A health record as the service sends it.
std::string health_body(std::string_view environment = "local");

// The cloud service's routes on a TestService: /v1/health, /v1/catalog/snapshot
// (entity tags and 304) and /v1/media/<reference>. Unknown media and a missing
// snapshot are answered with the error envelope.
class CloudRoutes {
 public:
  explicit CloudRoutes(TestService& service);

  void set_health(std::string body);
  void set_snapshot(std::string body, std::optional<std::string> etag);
  void put_media(std::string reference, std::string bytes);

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace harventa::cloud::test_support
