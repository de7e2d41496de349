#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "commands/backend_state.hpp"
#include "commands/customer_state.hpp"
#include "dispatch/dispatcher.hpp"
#include "harventa/backend/demo_config.hpp"
#include "testing/call_answer.hpp"
#include "testing/call_payload.hpp"

namespace harventa::app {

constexpr const char* kInternal = R"({"code":"internal","issues":[],"retryable":false})";

struct Called {
  bool resolved = false;
  std::string json;  // the record, the error payload or the shell's text as a JSON string
  std::chrono::steady_clock::duration took{};
};

// Holds the backend lock, as a long operation does, from its making until
// `release` or its end.
class HeldBackendLock {
 public:
  explicit HeldBackendLock(BackendState& backend)
      : holder_([this, &backend] {
          (void)backend.with_backend([this](backend::LauncherBackend&) {
            held_.set_value();
            released_.get_future().wait();
            return true;
          });
        }) {
    held_.get_future().wait();
  }
  ~HeldBackendLock() {
    release();
    holder_.join();
  }
  HeldBackendLock(const HeldBackendLock&) = delete;
  HeldBackendLock& operator=(const HeldBackendLock&) = delete;

  void release() {
    if (!was_released_) released_.set_value();
    was_released_ = true;
  }

 private:
  std::promise<void> held_;
  std::promise<void> released_;
  bool was_released_ = false;
  std::thread holder_;
};

// The demo configuration's backend (demo account, embedded data set,
// simulated queue) behind the command layer, registered as set-up does, with
// a customer state that holds no account store until a test gives it one.
class CommandLayerTest : public testing::Test {
 protected:
  CommandLayerTest() {
    app.manage(customer);
    app.manage(backend);
  }

  // Starts the call through the dispatcher; `wait` on the answer.
  std::shared_ptr<CallAnswer> start(const std::string& command, const std::string& payload) {
    auto answer = std::make_shared<CallAnswer>();
    InvokeCall call{command, payload_of(payload), "main", answer->resolver()};
    EXPECT_TRUE(dispatch_command(app, call)) << command;
    return answer;
  }

  Called call(const std::string& command, const std::string& payload = "{}") {
    const auto started = std::chrono::steady_clock::now();
    auto answer = start(command, payload);
    const InvokeAnswer value = answer->wait();
    const auto took = answer->answered_at() - started;
    if (const auto* resolved = std::get_if<InvokeResolved>(&value)) {
      return {true, resolved->json, took};
    }
    return {false, std::get<InvokeRejected>(value).json, took};
  }

  void set_latency(int ms) {
    ASSERT_TRUE(
        call("update_dev_state", R"({"args":{"latency_ms":)" + std::to_string(ms) + "}}").resolved);
  }

  AppContext context = build_app_context();
  TaskRuntime runtime;
  AppHandle app{context, runtime, "unused-data-folder"};
  std::shared_ptr<CustomerState> customer = std::make_shared<CustomerState>();
  std::shared_ptr<BackendState> backend =
      std::make_shared<BackendState>(backend::build_demo_launcher(backend::build_demo_config(
          {.os_version = core::parse_dotted_version("10.0.26100").value()}, "/data/downloads",
          std::make_unique<core::MonotonicClock>())));
};

}  // namespace harventa::app
