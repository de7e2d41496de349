#pragma once

#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>

#include "harventa/backend/launcher_backend.hpp"

namespace harventa::app {

// The launcher backend behind its mutex: the state `backend`. An operation
// that ends with an exception while holding the lock poisons it for the rest
// of the run; from then on no operation runs.
class BackendState {
 public:
  explicit BackendState(std::unique_ptr<backend::LauncherBackend> backend)
      : backend_(std::move(backend)) {}

  // Runs `operation` on the backend under the lock; nothing when the lock is
  // poisoned, or when the operation throws (which poisons it).
  template <class Operation>
  auto with_backend(Operation&& operation)
      -> std::optional<std::invoke_result_t<Operation, backend::LauncherBackend&>> {
    std::lock_guard lock(mutex_);
    if (poisoned_) return std::nullopt;
    try {
      return std::forward<Operation>(operation)(*backend_);
    } catch (const std::exception& error) {
      poison(error.what());
    } catch (...) {
      poison("unknown exception");
    }
    return std::nullopt;
  }

 private:
  void poison(const std::string& reason);

  std::mutex mutex_;
  bool poisoned_ = false;
  std::unique_ptr<backend::LauncherBackend> backend_;
};

}  // namespace harventa::app
