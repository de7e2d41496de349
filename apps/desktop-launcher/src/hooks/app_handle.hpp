#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <typeindex>

#include "context/app_context.hpp"
#include "hooks/task_runtime.hpp"

namespace harventa::app {

// What the hooks receive: the application context, the task runtime, the
// application data folder and the states that set-up registers, one value per type.
class AppHandle {
 public:
  AppHandle(const AppContext& context, TaskRuntime& runtime, std::filesystem::path data_folder)
      : context_(context), runtime_(runtime), data_folder_(std::move(data_folder)) {}

  const AppContext& context() const { return context_; }
  TaskRuntime& runtime() const { return runtime_; }
  // Private to the user (0700); the shell resolves it before the window opens.
  const std::filesystem::path& data_folder() const { return data_folder_; }

  // False when a state of this type is already registered (it is kept).
  template <typename T>
  bool manage(std::shared_ptr<T> state) {
    std::lock_guard lock(mutex_);
    return states_.try_emplace(std::type_index(typeid(T)), std::move(state)).second;
  }

  // The registered state of this type, or null.
  template <typename T>
  std::shared_ptr<T> state() const {
    std::lock_guard lock(mutex_);
    const auto found = states_.find(std::type_index(typeid(T)));
    if (found == states_.end()) return nullptr;
    return std::static_pointer_cast<T>(found->second);
  }

 private:
  const AppContext& context_;
  TaskRuntime& runtime_;
  const std::filesystem::path data_folder_;
  mutable std::mutex mutex_;
  std::map<std::type_index, std::shared_ptr<void>> states_;
};

}  // namespace harventa::app
