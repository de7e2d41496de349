/*
 * Sends commands by name through the shared command-layer fixture and compares the JSON they
 * answer with. The first tests cover routing, argument reading and error payloads; the later ones
 * set a latency, measure when answers arrive and poison the backend lock on purpose. Rejections
 * come in two forms that the two helpers tell apart: a bare JSON string written by the shell, and
 * an object that starts with a code.
 */
#include "commands/command_bodies.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>

#include "commands/skeleton.hpp"
#include "testing/command_layer.hpp"

namespace harventa::app {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

using CommandLayer = CommandLayerTest;

bool is_shell_text(const Called& called) { return !called.resolved && called.json[0] == '"'; }
// Depends on `code` being the first key written; a payload with the same fields in another order
// would not be recognised.
bool is_error_payload(const Called& called) {
  return !called.resolved && called.json.starts_with(R"({"code":)");
}

TEST_F(CommandLayer, EveryCommandReachesItsOperationAndAnswersItsRecordOrErrorPayload) {
  // The order matters, because the calls share one backend: sign_in comes early and sign_out last,
  // which is what the signed_out check after the loop relies on. The task commands use an id that
  // does not exist, so an error payload is a fair answer there. cancel_download has its own test
  // below.
  const std::pair<const char*, const char*> cases[] = {
      {"get_session", "{}"},
      {"sign_in", "{}"},
      {"get_home", "{}"},
      {"get_catalog", R"({"args":{}})"},
      {"get_product", R"({"args":{"product_id":"demo-velluto-comp"}})"},
      {"get_product_actions", R"({"args":{"product_id":"demo-velluto-comp"}})"},
      {"get_library", "{}"},
      {"list_announcements", "{}"},
      {"claim_free_product", R"({"args":{"product_id":"demo-eco-free"}})"},
      {"start_download", R"({"args":{"product_id":"demo-faro-eq"}})"},
      {"pause_download", R"({"args":{"task_id":"no-such-task"}})"},
      {"resume_download", R"({"args":{"task_id":"no-such-task"}})"},
      {"retry_download", R"({"args":{"task_id":"no-such-task"}})"},
      {"list_downloads", "{}"},
      {"uninstall_product", R"({"args":{"product_id":"demo-faro-eq"}})"},
      {"open_product", R"({"args":{"product_id":"demo-faro-eq"}})"},
      {"open_external_link", R"({"args":{"url":"https://www.harventa.example/account"}})"},
      {"get_settings", "{}"},
      {"update_settings", R"({"args":{"channel":"beta"}})"},
      {"get_dev_state", "{}"},
      {"update_dev_state", R"({"args":{"offline":false}})"},
      {"get_catalog_status", "{}"},
      {"refresh_catalog", "{}"},
      {"sign_out", "{}"},
  };
  for (const auto& [command, payload] : cases) {
    const Called called = call(command, payload);
    // Either outcome of the operation passes. What fails is a shell text, the sign that the call
    // was refused before the operation ran.
    EXPECT_TRUE(called.resolved || is_error_payload(called)) << command << ": " << called.json;
  }
  EXPECT_EQ(call("get_session").json, R"({"state":"signed_out","simulated":true})");
  // The backend answers here, hence `opened` false and `simulated` true. The address is passed by
  // position and has to come back with its query string intact.
  const Called link =
      call("open_external_link", R"({"args":["https://www.harventa.example/a?b=1"]})");
  EXPECT_EQ(link.json,
            R"({"url":"https://www.harventa.example/a?b=1","opened":false,"simulated":true})");
}

TEST_F(CommandLayer, CancelAnswersNullOrTheBackendsErrorPayload) {
  const Called signed_in = call("sign_in");
  ASSERT_TRUE(signed_in.resolved) << signed_in.json;
  const Called started = call("start_download", R"({"args":{"product_id":"demo-faro-eq"}})");
  ASSERT_TRUE(started.resolved) << started.json;
  // The searched text `"task_id":"` is 11 characters long, so the substring starts at the first
  // character of the id, and the next line cuts it at the closing quote.
  const std::string id = started.json.substr(started.json.find(R"("task_id":")") + 11);
  const std::string task = id.substr(0, id.find('"'));
  EXPECT_EQ(call("cancel_download", R"({"args":{"task_id":")" + task + R"("}})").json, "null");
  // Cancelling the same task a second time no longer finds it, so a repeated cancel is an error
  // and not another null.
  EXPECT_EQ(call("cancel_download", R"({"args":{"task_id":")" + task + R"("}})").json,
            R"({"code":"not_found","issues":[],"retryable":false})");
}

TEST_F(CommandLayer, ArgumentsAsObjectOrPositionalArrayAnswerAlike) {
  // The extra key `x` is unknown to the argument record; the comparison with the positional form
  // shows that it is ignored.
  const Called by_key = call("get_product", R"({"args":{"product_id":"demo-velluto-comp","x":1}})");
  const Called by_position = call("get_product", R"({"args":["demo-velluto-comp"]})");
  ASSERT_TRUE(by_key.resolved) << by_key.json;
  EXPECT_EQ(by_key.json, by_position.json);
  EXPECT_EQ(call("get_catalog", R"({"args":["verb"]})").json,
            call("get_catalog", R"({"args":{"text":"verb"}})").json);
}

TEST_F(CommandLayer, MissingOrMalformedArgumentsAreTheShellsTextAndTouchNothing) {
  // The last two payloads below pair a valid `offline` with a bad `latency_ms`. Comparing the
  // state before and after shows that a patch is refused whole, without its valid half being
  // applied.
  const std::string before = call("get_dev_state").json;
  for (const auto& [command, payload] : std::initializer_list<std::pair<const char*, const char*>>{
           {"get_product", "{}"},
           {"get_product", R"({"args":"demo-velluto-comp"})"},
           {"get_product", R"({"args":null})"},
           {"get_product", R"({"args":{"product":"demo-velluto-comp"}})"},
           {"get_product", "[1]"},
           {"update_settings", R"({"args":{"channel":"nightly"}})"},
           {"update_dev_state", R"({"args":{"offline":true,"latency_ms":"slow"}})"},
           {"update_dev_state", R"({"args":{"offline":true,"latency_ms":-1}})"},
       }) {
    const Called called = call(command, payload);
    EXPECT_TRUE(is_shell_text(called)) << command << " " << payload << ": " << called.json;
    // The shell's text has to name the command that was called.
    EXPECT_NE(called.json.find(command), std::string::npos) << called.json;
  }
  EXPECT_EQ(call("get_dev_state").json, before);
}

// The page's JSON.stringify never repeats a key; other writers may.
TEST_F(CommandLayer, ARepeatedKeyKeepsItsLastValue) {
  // `nightly` is refused when it stands alone, as the test above shows, so a resolved answer means
  // that the first value was dropped before it was checked. The nested `x` between the two checks
  // that objects and arrays in between do not disturb this.
  const Called inner =
      call("update_settings",
           R"({"args":{"channel":"nightly","x":{"y":[1,{"z":2}]},"channel":"beta"}})");
  ASSERT_TRUE(inner.resolved) << inner.json;
  EXPECT_NE(call("get_settings").json.find(R"("channel":"beta")"), std::string::npos);
  // Now the whole `args` object is repeated. The channel is `beta` from the call before, so
  // reading back `stable` can only come from the second object.
  const Called outer =
      call("update_settings", R"({"args":{"channel":"beta"},"args":{"channel":"stable"}})");
  ASSERT_TRUE(outer.resolved) << outer.json;
  EXPECT_NE(call("get_settings").json.find(R"("channel":"stable")"), std::string::npos);
}

TEST_F(CommandLayer, CommandsWithoutInputIgnoreWhateverThePayloadHolds) {
  const std::string plain = call("get_session").json;
  // The last two payloads are not even objects, which still does no harm because such a command
  // never reads its payload.
  for (const char* payload : {R"({"args":5})", R"({"args":"x"})", R"({"args":null})", "[]", "7"}) {
    EXPECT_EQ(call("get_session", payload).json, plain) << payload;
  }
}

TEST_F(CommandLayer, TheBackendsErrorPayloadArrivesUnchangedWithItsIssues) {
  // The number is well formed, so the argument reader lets it through and the backend refuses it.
  // That is why the answer is an object with an issue pointing at the field, and not a shell text.
  const Called refused = call("update_settings", R"({"args":{"bandwidth_limit_kbps":10000001}})");
  EXPECT_EQ(refused.json,
            R"({"code":"invalid_input","issues":[{"code":"invalid_value","offset":null,)"
            R"("pointer":"/bandwidth_limit_kbps"}],"retryable":false})");
  EXPECT_EQ(call("get_product", R"({"args":["no-such-product"]})").json,
            R"({"code":"not_found","issues":[],"retryable":false})");
}

TEST_F(CommandLayer, WithoutTheBackendStateEveryBodyRefusesWithTheShellsText) {
  // This handle shares the fixture's context and runtime but has no state registered. The command
  // is still known, so dispatch_command returns true and the refusal arrives through the resolver.
  AppHandle bare{context, runtime, "unused-data-folder"};
  CallAnswer answer;
  InvokeCall call{"get_settings", payload_of("{}"), "main", answer.resolver()};
  ASSERT_TRUE(dispatch_command(bare, call));
  EXPECT_EQ(std::get<InvokeRejected>(answer.wait()).json,
            R"("state not managed for field `backend` on command `get_settings`")");
}

// An operation that throws while it holds the backend lock.
Outcome poison_the_lock(BackendState& backend) {
  // The lambda only throws, so its return type has to be spelled out; it would otherwise be
  // deduced as void.
  return run_locked(
      backend, [](backend::LauncherBackend&) -> Outcome { throw std::runtime_error("broken"); });
}

TEST_F(CommandLayer, TheLatencyIsSleptWithoutHoldingTheBackendLock) {
  // The latency has to be much longer than the 50 ms pause below, so that the poisoning falls
  // inside the sleep.
  set_latency(2000);
  auto sleeping = start("get_settings", "{}");
  std::this_thread::sleep_for(50ms);  // so that it sleeps
  // The lock is free during the sleep: the operation that poisons it comes
  // first, and the call finds the lock poisoned after its sleep.
  EXPECT_EQ(poison_the_lock(*backend),
            std::unexpected(core::ipc_error(core::IpcErrorCode::internal)));
  // Had the call run its operation before the poisoning, it would have resolved, and std::get
  // would throw here.
  EXPECT_EQ(std::get<InvokeRejected>(sleeping->wait()).json, kInternal)
      << "the lock was held during the sleep";
}

// The latencies used below leave a wide margin for a slow machine: an answer
// that must not wait for a sleep comes long before half of it.
constexpr auto kLatency = 2000ms;

TEST_F(CommandLayer, OverlappingCallsSleepSideBySide) {
  set_latency(static_cast<int>(kLatency.count()));
  // Taken before either call starts, so both can be measured against it without the first one's
  // start-up time shortening the result.
  const auto first_started = Clock::now();
  auto first = start("get_settings", "{}");
  auto second = start("list_downloads", "[]");
  EXPECT_GE(first->answered_at() - first_started, kLatency);
  EXPECT_GE(second->answered_at() - first_started, kLatency);
  // Sleeping one after the other would put the second answer about 2000 ms after the first; the
  // limit is 1000 ms. A second answer that comes first gives a negative difference and passes too.
  EXPECT_LT(second->answered_at() - first->answered_at(), kLatency / 2)
      << "the second call waited for the first";
}

TEST_F(CommandLayer, AChangeOfLatencyIsSleptFromTheNextCallOn) {
  const Called change = call("update_dev_state",
                             R"({"args":{"latency_ms":)" + std::to_string(kLatency.count()) + "}}");
  // The call that sets the latency is itself answered under the old one, so it must take less than
  // 1000 ms, while the next call takes at least 2000 ms.
  EXPECT_LT(change.took, kLatency / 2);
  EXPECT_GE(call("get_settings").took, kLatency);
}

TEST_F(CommandLayer, AnOperationThatThrowsPoisonsTheLockForItselfAndEveryLaterCall) {
  set_latency(static_cast<int>(kLatency.count()));
  EXPECT_EQ(poison_the_lock(*backend),
            std::unexpected(core::ipc_error(core::IpcErrorCode::internal)));

  const Called later = call("get_settings");
  EXPECT_EQ(later.json, kInternal);
  EXPECT_LT(later.took, kLatency / 2) << "a poisoned lock counts the latency as zero";
  // Setting the latency back to zero is refused as well: no command can bring a poisoned backend
  // back during the run.
  EXPECT_EQ(call("update_dev_state", R"({"args":{"latency_ms":0}})").json, kInternal);
}

}  // namespace
}  // namespace harventa::app
