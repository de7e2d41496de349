/*
 * Answers a scheme request through its sink once, for whichever copy of the responder comes first,
 * and falls back to the empty 404 when the last copy goes unanswered.
 */
#include "hooks/uri_scheme.hpp"

#include <atomic>

namespace harventa::app {

class UriSchemeResponder::State {
 public:
  explicit State(Sink sink) : sink_(std::move(sink)) {}
  ~State() {
    if (!answered_) sink_(not_found_response());
  }
  void answer(UriSchemeResponse response) {
    // Whoever finds the flag already set drops its response.
    if (!answered_.exchange(true)) sink_(std::move(response));
  }

 private:
  Sink sink_;
  std::atomic<bool> answered_ = false;
};

UriSchemeResponder::UriSchemeResponder(Sink sink)
    : state_(std::make_shared<State>(std::move(sink))) {}

void UriSchemeResponder::respond(UriSchemeResponse response) {
  state_->answer(std::move(response));
}

UriSchemeResponse not_found_response() {
  // The status is given because the struct's default is 200.
  return {.status = 404, .content_type = "", .headers = {}, .body = ""};
}

}  // namespace harventa::app
