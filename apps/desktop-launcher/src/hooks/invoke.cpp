/*
 * Delivers the answer of a command call to its sink once. Copies of a resolver share one state:
 * its atomic flag lets the first answer through and drops later ones, and its destructor rejects a
 * call left unanswered.
 */
#include "hooks/invoke.hpp"

#include <atomic>
#include <nlohmann/json.hpp>

namespace harventa::app {

class InvokeResolver::State {
 public:
  explicit State(Sink sink) : sink_(std::move(sink)) {}
  ~State() {
    // Only the last copy's end leads here, so no other copy can be answering at the same time.
    if (!answered_) sink_(InvokeRejected{core::write_json("the command ended without an answer")});
  }

  void answer(InvokeAnswer answer) {
    // The exchange returns the old value, so of two threads answering together just one sees false
    // and calls the sink.
    if (answered_.exchange(true)) return;
    sink_(std::move(answer));
  }

  bool answered() const { return answered_; }

 private:
  Sink sink_;
  std::atomic<bool> answered_ = false;
};

InvokeResolver::InvokeResolver(Sink sink) : state_(std::make_shared<State>(std::move(sink))) {}

void InvokeResolver::resolve(const core::Json& record) { resolve_json(core::write_json(record)); }

void InvokeResolver::resolve_json(std::string json) {
  state_->answer(InvokeResolved{std::move(json)});
}

void InvokeResolver::reject(const core::Json& error_payload) {
  reject_json(core::write_json(error_payload));
}

void InvokeResolver::reject_json(std::string error_payload) {
  state_->answer(InvokeRejected{std::move(error_payload)});
}

void InvokeResolver::reject_text(std::string_view text) {
  // Written as a JSON string, the text gets the quotes and escapes that a rejection value needs.
  state_->answer(InvokeRejected{core::write_json(core::Json(std::string(text)))});
}

bool InvokeResolver::answered() const { return state_->answered(); }

}  // namespace harventa::app
