#pragma once

#include <functional>
#include <memory>
#include <string>
#include <variant>

#include "harventa/core/json.hpp"

namespace harventa::app {

// How a command call is answered, as the page's invoke function sees it.
struct InvokeResolved {
  std::string json;  // the result record, as written
};
struct InvokeRejected {
  std::string json;  // the rejection value: an error payload, or a JSON string
};
using InvokeAnswer = std::variant<InvokeResolved, InvokeRejected>;

// Answers one command call exactly once, from any thread. Dropping the last
// copy of an unanswered resolver rejects the call, so no call stays pending.
class InvokeResolver {
 public:
  using Sink = std::function<void(InvokeAnswer)>;
  explicit InvokeResolver(Sink sink);

  void resolve(const core::Json& record);
  void resolve_json(std::string json);
  void reject(const core::Json& error_payload);
  void reject_json(std::string error_payload);
  // A rejection with the shell's own text, which the page treats as internal.
  void reject_text(std::string_view text);

  bool answered() const;

 private:
  class State;
  std::shared_ptr<State> state_;
};

// One call of the page: the command's name, its arguments object, the calling window.
struct InvokeCall {
  std::string command;
  std::shared_ptr<const core::Json> payload;  // the arguments object as read; never null
  std::string window_label;
  InvokeResolver resolver;
};

}  // namespace harventa::app
