/*
 * Takes a command from its JSON payload to its answer. read_args_value rejects a bad payload
 * through the call's resolver, while call_backend runs the bound operation and passes its Outcome
 * to answer_call. Access to the backend goes through with_backend, and its empty result becomes a
 * fallback here: zero latency or an internal error. The latency and the operation take the lock
 * separately, so another call may reach the backend in between.
 */
#include "commands/skeleton.hpp"

#include <nlohmann/json.hpp>
#include <thread>

namespace harventa::app {

Outcome encode(const std::expected<void, core::IpcError>& answer) {
  if (!answer) return std::unexpected(answer.error());
  return "null";
}

void answer_call(InvokeResolver& resolver, const Outcome& outcome) {
  if (outcome) {
    resolver.resolve_json(*outcome);
  } else {
    reject_call(resolver, outcome.error());
  }
}

void reject_call(InvokeResolver& resolver, const core::IpcError& error) {
  resolver.reject_json(core::to_json_text(error));
}

void reject_missing_state(InvokeCall& call, std::string_view state_name) {
  call.resolver.reject_text("state not managed for field `" + std::string(state_name) +
                            "` on command `" + call.command + "`");
}

bool read_args_value(InvokeCall& call,
                     const std::function<std::optional<std::string>(const core::Json&)>& read) {
  const core::Json& payload = *call.payload;
  const auto args = payload.find("args");
  if (args == payload.end()) {
    call.resolver.reject_text("command " + call.command + " missing required key args");
    return false;
  }
  // A returned string means failure here; an empty optional means the reader accepted the value.
  if (auto complaint = read(*args)) {
    call.resolver.reject_text("invalid args `args` for command `" + call.command +
                              "`: " + *complaint);
    return false;
  }
  return true;
}

std::chrono::milliseconds read_latency(BackendState& backend) {
  return backend.with_backend([](backend::LauncherBackend& b) { return b.latency(); })
      .value_or(std::chrono::milliseconds(0));
}

Outcome run_locked(BackendState& backend, const Operation& operation) {
  return backend.with_backend(operation).value_or(
      std::unexpected(core::ipc_error(core::IpcErrorCode::internal)));
}

void call_backend(TaskRuntime& runtime, std::shared_ptr<BackendState> backend, Operation operation,
                  InvokeResolver resolver) {
  // The closure shares ownership of the backend, which keeps it alive until a delayed call has
  // been answered.
  auto finish = [backend, operation = std::move(operation), resolver]() mutable {
    answer_call(resolver, run_locked(*backend, operation));
  };
  const std::chrono::milliseconds latency = read_latency(*backend);
  if (latency.count() == 0) {
    // With no latency the call is answered on the caller's thread, before call_backend returns.
    finish();
    return;
  }
  // The task waits for the sleep without a worker thread, then goes on on one.
  runtime.spawn_blocking([&runtime, latency, finish = std::move(finish)]() mutable {
    std::this_thread::sleep_for(latency);
    // The runtime is captured by reference, so it must outlive the sleeping job.
    runtime.spawn(std::move(finish));
  });
}

}  // namespace harventa::app
