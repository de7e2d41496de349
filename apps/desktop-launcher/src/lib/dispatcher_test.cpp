/*
 * Checks that dispatch_command answers get_app_info on the calling thread, answers the other
 * listed names from a runtime task, and returns false for names outside the list. Answer turns the
 * resolver's callback into a value that a test can wait for. The fixture supplies the context,
 * runtime and handle that the calls run against.
 */
#include "lib/dispatcher.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <optional>

#include "lib/command_names.hpp"

namespace harventa::app {
namespace {

// Collects the answer of one call, whichever thread gives it.
struct Answer {
  std::mutex mutex;
  std::condition_variable arrived;
  std::optional<InvokeAnswer> value;

  InvokeResolver resolver() {
    // The callback keeps a plain pointer to this Answer, so the Answer must outlive the call it
    // was made for.
    return InvokeResolver([this](InvokeAnswer answer) {
      std::lock_guard lock(mutex);
      value = std::move(answer);
      // Notified with the lock still held, so the waiter cannot return and destroy this Answer
      // before notify_all is done.
      arrived.notify_all();
    });
  }
  InvokeAnswer wait() {
    std::unique_lock lock(mutex);
    // After ten seconds without an answer, value() throws, so a lost answer fails the test instead
    // of hanging it.
    arrived.wait_for(lock, std::chrono::seconds(10), [&] { return value.has_value(); });
    return value.value();
  }
};

class Dispatcher : public testing::Test {
 protected:
  AppContext context = build_app_context();
  TaskRuntime runtime;
  AppHandle app{context, runtime, "unused-data-folder"};
};

TEST_F(Dispatcher, AnswersAppInfoAtOnceInKeyOrderWhateverThePayload) {
  for (const char* payload : {"{}", R"({"args":{"x":1}})", "null"}) {
    Answer answer;
    InvokeCall call{"get_app_info", payload, "main", answer.resolver()};
    EXPECT_TRUE(dispatch_command(app, call));
    // Read without the mutex, because the answer is expected from this same thread.
    ASSERT_TRUE(answer.value.has_value()) << "answered before the dispatcher returned";
    EXPECT_EQ(std::get<InvokeResolved>(*answer.value).json,
              R"({"product_name":"HARVENTA DESKTOP","version":"1.0.1",)"
              R"("identifier":"com.harventa.desktop","build_channel":"release",)"
              R"("synthetic_data":false})");
  }
}

TEST_F(Dispatcher, TakesChargeOfEveryOtherCommandOnTheRuntime) {
  for (const auto name : kCommandNames) {
    if (name == "get_app_info") continue;
    Answer answer;
    InvokeCall call{std::string(name), "{}", "main", answer.resolver()};
    EXPECT_TRUE(dispatch_command(app, call)) << name;
    EXPECT_EQ(std::get<InvokeRejected>(answer.wait()).json,
              R"({"code":"internal","issues":[],"retryable":false})")
        << name;
  }
}

TEST_F(Dispatcher, ReturnsBeforeTheTasksItStartedAreAnswered) {
  // Every worker busy: the two calls can only be queued, never run inline.
  std::promise<void> gate;
  const std::shared_future<void> open = gate.get_future().share();
  // One blocked task for each worker leaves no thread free. Each task holds its own copy of the
  // shared future, so a single set_value releases them all.
  for (std::size_t i = 0; i < runtime.worker_count(); ++i) runtime.spawn([open] { open.wait(); });
  Answer first;
  Answer second;
  InvokeCall call1{"list_downloads", "{}", "main", first.resolver()};
  InvokeCall call2{"list_downloads", "{}", "main", second.resolver()};
  EXPECT_TRUE(dispatch_command(app, call1));
  EXPECT_TRUE(dispatch_command(app, call2));
  {
    // The block ends before the gate opens, because the callbacks need these mutexes to store
    // their answers.
    std::lock_guard lock1(first.mutex);
    std::lock_guard lock2(second.mutex);
    EXPECT_FALSE(first.value.has_value());
    EXPECT_FALSE(second.value.has_value());
  }
  gate.set_value();
  EXPECT_TRUE(std::holds_alternative<InvokeRejected>(first.wait()));
  EXPECT_TRUE(std::holds_alternative<InvokeRejected>(second.wait()));
}

TEST_F(Dispatcher, LeavesOtherNamesUnanswered) {
  for (const char* name :
       {"get_everything", "Get_App_Info", "get_app_info ", " get_session", "GET_SESSION", ""}) {
    Answer answer;
    InvokeCall call{name, "{}", "main", answer.resolver()};
    EXPECT_FALSE(dispatch_command(app, call)) << name;
    // A refused call has not been moved into a task, so its resolver can still be asked.
    EXPECT_FALSE(call.resolver.answered()) << name;
  }
}

}  // namespace
}  // namespace harventa::app
