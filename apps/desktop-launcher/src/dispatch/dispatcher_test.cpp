/*
 * Sends calls through dispatch_command on a handle with no registered state and reads what their
 * resolvers deliver. The cases cover the command answered inline, the commands handed to the
 * runtime, a call that no thread can take and names that match no command. With no state to find,
 * a command body refuses with a known text, which shows that it ran without needing a backend.
 */
#include "dispatch/dispatcher.hpp"

#include <gtest/gtest.h>

#include <future>

#include "context/command_names.hpp"
#include "testing/call_answer.hpp"
#include "testing/call_payload.hpp"
#include "testing/no_new_threads.hpp"

namespace harventa::app {
namespace {

class Dispatcher : public testing::Test {
 protected:
  AppContext context = build_app_context();
  TaskRuntime runtime;
  // The handle keeps references to the context and the runtime, so both are declared, and thus
  // built, before it.
  AppHandle app{context, runtime, "unused-data-folder"};
};

TEST_F(Dispatcher, AnswersAppInfoAtOnceInKeyOrderWhateverThePayload) {
  // This command is answered without a look at the payload, so even a JSON null in place of an
  // arguments object changes nothing.
  for (const char* payload : {"{}", R"({"args":{"x":1}})", "null"}) {
    CallAnswer answer;
    InvokeCall call{"get_app_info", payload_of(payload), "main", answer.resolver()};
    EXPECT_TRUE(dispatch_command(app, call));
    ASSERT_TRUE(answer.answered()) << "answered before the dispatcher returned";
    EXPECT_EQ(std::get<InvokeResolved>(answer.wait()).json,
              R"({"product_name":"HARVENTA DESKTOP","version":"1.0.1",)"
              R"("identifier":"com.harventa.desktop","build_channel":"release",)"
              R"("synthetic_data":false})");
  }
}

TEST_F(Dispatcher, TakesChargeOfEveryOtherCommandOnTheRuntime) {
  // No state is registered: each body refuses with the shell's text naming it.
  for (const auto name : kCommandNames) {
    // Answered inside the dispatcher from the context alone, so the refusal expected below does
    // not apply to it.
    if (name == "get_app_info") continue;
    CallAnswer answer;
    InvokeCall call{std::string(name), payload_of("{}"), "main", answer.resolver()};
    EXPECT_TRUE(dispatch_command(app, call)) << name;
    EXPECT_EQ(std::get<InvokeRejected>(answer.wait()).json,
              "\"state not managed for field `backend` on command `" + std::string(name) + "`\"");
  }
}

TEST_F(Dispatcher, ReturnsBeforeTheTasksItStartedAreAnswered) {
  // Every worker busy: the two calls can only be queued, never run inline.
  std::promise<void> gate;
  const std::shared_future<void> open = gate.get_future().share();
  // One waiting task per worker. The calls below are posted to the same pool after them, so no
  // worker is free to run them until the gate opens.
  for (std::size_t i = 0; i < runtime.worker_count(); ++i) runtime.spawn([open] { open.wait(); });
  CallAnswer first;
  CallAnswer second;
  InvokeCall call1{"list_downloads", payload_of("{}"), "main", first.resolver()};
  InvokeCall call2{"list_downloads", payload_of("{}"), "main", second.resolver()};
  EXPECT_TRUE(dispatch_command(app, call1));
  EXPECT_TRUE(dispatch_command(app, call2));
  EXPECT_FALSE(first.answered());
  EXPECT_FALSE(second.answered());
  // Must come before the waits: with the workers still held, neither call could be answered.
  gate.set_value();
  EXPECT_TRUE(std::holds_alternative<InvokeRejected>(first.wait()));
  EXPECT_TRUE(std::holds_alternative<InvokeRejected>(second.wait()));
}

TEST_F(Dispatcher, AnswersInternalWhenNoThreadCanTakeTheCall) {
  CallAnswer answer;
  // This command goes to the short blocking pool, which makes its threads on demand. The other
  // commands go to workers that exist already.
  InvokeCall call{"open_external_link",
                  payload_of(R"({"args":{"url":"https://www.harventa.example/account"}})"), "main",
                  answer.resolver()};
  {
    NoNewThreads none;
    // The pool has no thread yet and cannot make one, so its post throws. The dispatcher then
    // answers through the copy of the resolver it took before moving the call.
    EXPECT_TRUE(dispatch_command(app, call));
  }
  EXPECT_EQ(std::get<InvokeRejected>(answer.wait()).json,
            R"({"code":"internal","issues":[],"retryable":false})");
}

TEST_F(Dispatcher, LeavesOtherNamesUnanswered) {
  for (const char* name :
       {"get_everything", "Get_App_Info", "get_app_info ", " get_session", "GET_SESSION", ""}) {
    CallAnswer answer;
    InvokeCall call{name, payload_of("{}"), "main", answer.resolver()};
    EXPECT_FALSE(dispatch_command(app, call)) << name;
    // An unknown name returns before the call is moved from, so its resolver can still be asked
    // here.
    EXPECT_FALSE(call.resolver.answered()) << name;
  }
}

}  // namespace
}  // namespace harventa::app
