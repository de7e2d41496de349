/*
 * Runs the sign-in command in up to two stages. With an account store, the browser sign-in comes
 * first on a blocking thread, and only its success leads to the backend's own sign-in; without a
 * store the backend stage is all there is.
 */
#include "commands/sign_in.hpp"

#include "commands/customer_state.hpp"
#include "commands/session_error_mapping.hpp"
#include "commands/skeleton.hpp"

namespace harventa::app {
namespace {

// The error payload of a failed browser sign-in; nothing when it succeeded.
std::optional<core::IpcError> browser_sign_in(cloud::AccountStore& store) {
  // An exception must not escape into the blocking task, or the call would never be answered; it
  // becomes an internal error instead.
  try {
    auto signed_in = store.sign_in_with_browser();
    if (!signed_in) return map_session_error(signed_in.error());
    return std::nullopt;
  } catch (...) {
    return core::ipc_error(core::IpcErrorCode::internal);
  }
}

}  // namespace

void sign_in(AppHandle& app, InvokeCall call) {
  auto backend = look_up<BackendState>(app, call, "backend");
  if (!backend) return;
  auto customer = look_up<CustomerState>(app, call, "customer");
  if (!customer) return;
  Operation operation = [](backend::LauncherBackend& b) { return encode(b.sign_in()); };
  TaskRuntime& runtime = app.runtime();
  if (!customer->store) {
    call_backend(runtime, std::move(backend), std::move(operation), std::move(call.resolver));
    return;
  }
  runtime.spawn_blocking([&runtime, store = customer->store, backend = std::move(backend),
                          operation = std::move(operation), resolver = call.resolver]() mutable {
    const std::optional<core::IpcError> failure = browser_sign_in(*store);
    // Goes back to the runtime so that the blocking thread is freed and the answer comes from a
    // runtime thread, as CommandBody demands. The latency of call_backend starts only now, after
    // the browser part.
    runtime.spawn([&runtime, failure, backend, operation, resolver]() mutable {
      if (failure) {
        reject_call(resolver, *failure);
        return;
      }
      call_backend(runtime, backend, operation, resolver);
    });
  });
}

}  // namespace harventa::app
