#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace harventa::app {

struct UriSchemeRequest {
  std::string uri;
  std::string path;
};

struct UriSchemeResponse {
  int status = 200;
  std::string content_type;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

// Answers one scheme request exactly once, from any thread. Dropping the last
// copy unanswered answers an empty 404.
class UriSchemeResponder {
 public:
  using Sink = std::function<void(UriSchemeResponse)>;
  explicit UriSchemeResponder(Sink sink);
  void respond(UriSchemeResponse response);

 private:
  class State;
  std::shared_ptr<State> state_;
};

UriSchemeResponse not_found_response();

}  // namespace harventa::app
