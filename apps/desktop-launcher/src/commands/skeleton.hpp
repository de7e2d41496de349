#pragma once

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "commands/backend_state.hpp"
#include "harventa/core/arguments.hpp"
#include "harventa/core/ipc_error.hpp"
#include "harventa/core/json.hpp"
#include "hooks/app_handle.hpp"
#include "hooks/invoke.hpp"

// The steps every command body shares: look up the states, read `args`,
// sleep the simulated latency outside the backend lock, run one backend
// operation under it and answer with its record or its error payload.
namespace harventa::app {

// What an operation answers: the JSON text of its record, or its error payload.
using Outcome = std::expected<std::string, core::IpcError>;
// One backend operation with its argument bound; runs under the backend lock.
using Operation = std::function<Outcome(backend::LauncherBackend&)>;

template <class Record>
Outcome encode(const Record& record) {
  return core::to_json_text(record);
}
template <class Record>
Outcome encode(const std::expected<Record, core::IpcError>& answer) {
  if (!answer) return std::unexpected(answer.error());
  return core::to_json_text(*answer);
}
// An operation with nothing to answer: the call resolves with null.
Outcome encode(const std::expected<void, core::IpcError>& answer);

void answer_call(InvokeResolver& resolver, const Outcome& outcome);
// Rejects the call with the error payload.
void reject_call(InvokeResolver& resolver, const core::IpcError& error);

void reject_missing_state(InvokeCall& call, std::string_view state_name);

// The registered state, or nothing after the shell's own rejection naming it.
template <class State>
std::shared_ptr<State> look_up(AppHandle& app, InvokeCall& call, std::string_view state_name) {
  auto state = app.state<State>();
  if (!state) reject_missing_state(call, state_name);
  return state;
}

template <class Args>
using ArgsReader = std::expected<Args, core::ArgsError> (*)(const core::Json&);

// Hands the payload's `args` to `read`, which answers the reader's complaint
// or nothing; a missing `args` or a complaint is rejected with the shell's own
// text naming the command. False after a rejection.
bool read_args_value(InvokeCall& call,
                     const std::function<std::optional<std::string>(const core::Json&)>& read);

// The value of the payload's `args` read by `read` (an object by key, an array
// by position), or nothing after the shell's own rejection.
template <class Args>
std::optional<Args> read_args(InvokeCall& call, ArgsReader<Args> read) {
  std::optional<Args> args;
  read_args_value(call, [&](const core::Json& value) -> std::optional<std::string> {
    auto read_value = read(value);
    if (!read_value) return core::describe_args_error(read_value.error());
    args = std::move(*read_value);
    return std::nullopt;
  });
  return args;
}

// The latency, read under the backend lock; zero when the lock is poisoned.
std::chrono::milliseconds read_latency(BackendState& backend);

// Runs the operation under the backend lock: its outcome, or internal when
// the lock is poisoned or the operation throws.
Outcome run_locked(BackendState& backend, const Operation& operation);

// The skeleton from the latency on: the latency read under the lock is slept
// on the blocking pool with no lock held (no job when it is zero), then the
// operation runs under the lock and the call is answered with its outcome.
void call_backend(TaskRuntime& runtime, std::shared_ptr<BackendState> backend, Operation operation,
                  InvokeResolver resolver);

}  // namespace harventa::app
