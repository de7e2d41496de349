/*
 * Tests sign-in and external links when an account store is present, using a test site, a scripted
 * browser and an opener that records addresses. Sign-in tests check which failures reach the page
 * and that the backend runs only after the browser succeeded. Link tests hold the backend lock,
 * fill the workers or fill the blocking pool, and expect the link to be answered regardless.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "commands/external_link.hpp"
#include "commands/skeleton.hpp"
#include "harventa/cloud/callback_listener.hpp"
#include "harventa/cloud/endpoints.hpp"
#include "harventa/cloud/testing/fake_protector.hpp"
#include "harventa/cloud/testing/site_routes.hpp"
#include "harventa/cloud/testing/test_browser.hpp"
#include "harventa/cloud/testing/test_service.hpp"
#include "harventa/testing/files.hpp"
#include "testing/command_layer.hpp"

namespace harventa::app {
namespace {

using namespace std::chrono_literals;
using cloud::test_support::AuthorizeOutcome;
using cloud::test_support::TestResponse;

// The system browser for external links: notes each address, or fails.
class LinkBrowser final : public core::UrlOpener {
 public:
  std::expected<void, core::PlatformError> open_url(std::string_view url) const override {
    // A failing open returns before the address is noted, so `opened` lists only successful ones.
    if (fails) return std::unexpected(core::PlatformError::failed("xdg-open", "no browser"));
    std::lock_guard lock(mutex_);
    opened_.emplace_back(url);
    return {};
  }
  std::vector<std::string> opened() const {
    // The command layer opens links on a pool thread while the test reads from its own, so the
    // list is copied out under the lock.
    std::lock_guard lock(mutex_);
    return opened_;
  }
  bool fails = false;

 private:
  // Mutable because open_url is const in the interface and still has to lock and record.
  mutable std::mutex mutex_;
  mutable std::vector<std::string> opened_;
};

// The command layer with an account store signing in on a test site.
class WithAccountStore : public CommandLayerTest {
 protected:
  WithAccountStore() {
    // Port 0 lets the system choose a free port, so tests do not collide over a fixed one.
    customer->store = open_store({0});
    customer->browser = links;
  }
  ~WithAccountStore() override { browser->last_page(); }

  std::shared_ptr<cloud::AccountStore> open_store(std::vector<std::uint16_t> ports) {
    auto store =
        cloud::load_account_store(cloud::SiteSignInConfig{service.base_url(), std::move(ports)},
                                  cloud::new_api_client(service.base_url()).value(), browser,
                                  protector, folder.path(), {.sign_in_wait = 1500ms, .now = {}});
    // ASSERT macros cannot be used in a function that returns a value. A failed load is therefore
    // recorded and a null store returned, which would send the commands down the path without a
    // store.
    EXPECT_TRUE(store);
    return store.value_or(nullptr);
  }

  // The service is declared before the site that refers to it, because members are constructed in
  // this order and destroyed in reverse.
  cloud::test_support::TestService service;
  cloud::test_support::SiteRoutes site{service};
  std::shared_ptr<cloud::test_support::TestBrowser> browser =
      std::make_shared<cloud::test_support::TestBrowser>();
  std::shared_ptr<cloud::test_support::FakeProtector> protector =
      std::make_shared<cloud::test_support::FakeProtector>();
  std::shared_ptr<LinkBrowser> links = std::make_shared<LinkBrowser>();
  test_support::TempFolder folder;
};

// Whole payloads, compared as exact text. Of these four only offline is retryable.
constexpr const char* kNotSignedIn = R"({"code":"not_signed_in","issues":[],"retryable":false})";
constexpr const char* kConflict = R"({"code":"conflict","issues":[],"retryable":false})";
constexpr const char* kNotAllowed = R"({"code":"not_allowed","issues":[],"retryable":false})";
constexpr const char* kOffline = R"({"code":"offline","issues":[],"retryable":true})";

TEST_F(WithAccountStore, ABrowserSignInThatFailsIsAnsweredAtOnceWithoutTheBackend) {
  set_latency(2000);
  site.set_authorize_outcome(AuthorizeOutcome::Deny);
  {
    // Neither the latency nor the backend: the answer comes while the lock is held.
    HeldBackendLock held(*backend);
    // The answer has to arrive inside this block; a sign-in that needed the backend would be stuck
    // until the lock is released.
    auto denied = start("sign_in", "{}");
    ASSERT_TRUE(denied->arrives()) << "the sign-in waited for the backend lock";
    EXPECT_EQ(std::get<InvokeRejected>(denied->wait()).json, kNotSignedIn);
  }
  EXPECT_EQ(browser->opened().size(), 1u);
  // This comes after the block on purpose, since with_backend takes the mutex that was held there.
  const auto session =
      backend->with_backend([](backend::LauncherBackend& b) { return b.get_session(); });
  EXPECT_TRUE(std::holds_alternative<core::SessionSignedOut>(session.value()))
      << "backend untouched";
}

// What the page is told of a browser sign-in that failed after the browser
// came back, or before it opened: whether signing in again may help.
TEST_F(WithAccountStore, AFailedBrowserSignInTellsThePageWhetherToTryAgain) {
  TestResponse unavailable;
  unavailable.status = 503;
  TestResponse refused;
  refused.status = 400;
  const std::string token_path(cloud::kSiteTokenPath);
  // The cases share one store and run in order, each arranging its failure just before its own
  // call. A 503 from the token path is expected as offline, which invites another try, while a 400
  // is expected as not_signed_in, which does not.
  const struct {
    const char* name;
    std::function<void()> arrange;
    std::string rejection;
  } cases[] = {
      {"the site cannot finish it now", [&] { service.script(token_path, unavailable); }, kOffline},
      {"the site refuses the code", [&] { service.script(token_path, refused); }, kNotSignedIn},
      {"no browser opens", [&] { browser->fail_with("xdg-open exited with 3"); }, kInternal},
  };
  for (const auto& c : cases) {
    c.arrange();
    EXPECT_EQ(call("sign_in").json, c.rejection) << c.name;
    // A failed attempt must leave no account behind, which also gives the next case a clean start.
    EXPECT_EQ(customer->store->current_account().kind, cloud::AccountStatus::Kind::SignedOut)
        << c.name;
  }
}

TEST_F(WithAccountStore, ASuccessfulBrowserSignInGoesOnToTheBackendAfterTheLatency) {
  set_latency(300);
  const Called signed_in = call("sign_in");
  EXPECT_TRUE(signed_in.resolved) << signed_in.json;
  // Both sides have to agree: the backend reports signed_in in its answer, and the account store
  // is checked separately below.
  EXPECT_NE(signed_in.json.find(R"("state":"signed_in")"), std::string::npos) << signed_in.json;
  // Only a lower bound, because the browser part adds its own time to the 300 ms of latency.
  EXPECT_GE(signed_in.took, 300ms);
  EXPECT_EQ(customer->store->current_account().kind, cloud::AccountStatus::Kind::SignedIn);
}

TEST_F(WithAccountStore, TakenPortsAndASecondSignInAreConflicts) {
  // The two listeners stay bound until the test ends. A store that may use only their ports
  // therefore finds none free, and the sign-in is a conflict.
  const std::uint16_t any[] = {0};
  auto first = cloud::bind_callback_listener(any);
  auto second = cloud::bind_callback_listener(any);
  const auto busy_store = customer->store;
  customer->store = open_store({first->port, second->port});
  EXPECT_EQ(call("sign_in").json, kConflict);

  customer->store = busy_store;
  // With no redirect the first sign-in stays open until the store's 1500 ms wait runs out. The
  // loop below waits until the browser has been opened, so the second call surely meets a sign-in
  // in progress.
  site.set_authorize_outcome(AuthorizeOutcome::NoRedirect);
  auto waiting = start("sign_in", "{}");
  while (browser->opened().empty()) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(call("sign_in").json, kConflict);
  EXPECT_FALSE(waiting->answered()) << "the first sign-in goes on";
  EXPECT_EQ(std::get<InvokeRejected>(waiting->wait()).json, kNotSignedIn);  // timed out
}

TEST_F(WithAccountStore, LinksBothRulesAcceptAreOpenedInTheBrowserWithoutLatency) {
  set_latency(5000);
  // The query and the fragment are there to show that the address reaches the browser and the
  // answer unchanged.
  const std::string url = "https://www.harventa.example/prodotti/velluto?tab=versioni#note";
  // Neither the latency nor the backend: the answer comes while the lock is held.
  HeldBackendLock held(*backend);
  auto opened = start("open_external_link", R"({"args":{"url":")" + url + R"("}})");
  ASSERT_TRUE(opened->arrives()) << "the link waited for the backend lock";
  EXPECT_EQ(std::get<InvokeResolved>(opened->wait()).json,
            R"({"url":")" + url + R"(","opened":true,"simulated":false})");
  EXPECT_EQ(links->opened(), std::vector<std::string>{url});
}

// The link does not queue behind other calls, even when they hold every
// worker while they wait for the backend lock.
TEST_F(WithAccountStore, ALinkOpensWhileEveryWorkerWaitsForTheBackendLock) {
  std::vector<std::shared_ptr<CallAnswer>> waiting;
  bool opened = false;
  {
    HeldBackendLock held(*backend);
    // Twice as many calls as workers, so that each worker can be blocked and more calls still
    // queue behind them.
    for (std::size_t i = 0; i < 2 * runtime.worker_count(); ++i) {
      waiting.push_back(start("get_settings", "{}"));
    }
    auto link = start("open_external_link", R"({"args":["https://www.harventa.example/"]})");
    // arrives() is asked first, so that a link which is stuck does not leave the test in wait()
    // while it still holds the lock the others need.
    opened = link->arrives() && std::holds_alternative<InvokeResolved>(link->wait());
  }
  EXPECT_TRUE(opened) << "the link queued behind calls waiting for the backend";
  // With the lock released, the calls that were waiting must all finish normally.
  for (const auto& answer : waiting) {
    EXPECT_TRUE(std::holds_alternative<InvokeResolved>(answer->wait()));
  }
}

// Nor behind calls sleeping their latency, even when they take every thread
// of the blocking pool: it is answered before any of them.
TEST_F(WithAccountStore, ALinkOpensWhileTheBlockingPoolIsFullOfLatencySleeps) {
  set_latency(2000);
  std::vector<std::shared_ptr<CallAnswer>> sleeping;
  // The 100 calls beyond the thread limit make sure that the pool is full and has a queue.
  for (std::size_t i = 0; i < TaskRuntime::kMaxBlockingThreads + 100; ++i) {
    sleeping.push_back(start("get_settings", "{}"));
  }
  auto link = start("open_external_link", R"({"args":["https://www.harventa.example/"]})");
  // A link that did queue would still resolve in the end, so this line alone proves little; the
  // count below compares the answer times.
  EXPECT_TRUE(std::holds_alternative<InvokeResolved>(link->wait()));
  const auto opened_at = link->answered_at();
  std::size_t before_the_link = 0;
  for (const auto& answer : sleeping) {
    EXPECT_TRUE(std::holds_alternative<InvokeResolved>(answer->wait()));
    // A tie counts against the link, which keeps the check strict.
    if (answer->answered_at() <= opened_at) ++before_the_link;
  }
  EXPECT_EQ(before_the_link, 0u) << "the link waited for sleeping calls";
}

TEST_F(WithAccountStore, AnyOtherAddressIsNotAllowedAndNeverReachesTheBrowser) {
  const std::string allowed = "https://www.harventa.example/";
  // The cases cover plain http, a space, a foreign host and an allowed host that is only the
  // beginning of another. The last address is 29 characters padded with 2020 more to 2049, one
  // above the limit.
  for (const std::string& url :
       {std::string("http://127.0.0.1:8787/desktop"), std::string("http://www.harventa.example/"),
        std::string("https://www.harventa.example/a b"), std::string("https://evil.example/"),
        std::string("https://www.harventa.example.evil.example/"),
        allowed + std::string(2049 - allowed.size(), 'a')}) {
    EXPECT_FALSE(may_open_link(url)) << url;
    const std::string args = core::write_json(core::Json{{"args", {{"url", url}}}});
    EXPECT_EQ(call("open_external_link", args).json, kNotAllowed) << url;
  }
  // One character less, 2048 in all, is still accepted, which fixes the limit from both sides.
  EXPECT_TRUE(may_open_link(allowed + std::string(2048 - allowed.size(), 'a')));
  EXPECT_TRUE(links->opened().empty());
}

TEST_F(WithAccountStore, ABrowserThatCannotOpenTheAddressIsInternal) {
  // The address passes the link rules, so the error comes from the opener and is internal instead
  // of not_allowed.
  links->fails = true;
  EXPECT_EQ(call("open_external_link", R"({"args":["https://www.harventa.example/"]})").json,
            kInternal);
}

TEST_F(WithAccountStore, LinksOpenAlsoWhileTheBackendLockIsPoisoned) {
  (void)run_locked(*backend, [](backend::LauncherBackend&) -> Outcome { throw 1; });
  // Confirms that the lock really is poisoned, since the next check would otherwise prove nothing.
  // The link still works because that path looks the backend state up but runs no operation on it.
  EXPECT_EQ(call("get_settings").json, kInternal);
  EXPECT_TRUE(call("open_external_link", R"({"args":["https://www.harventa.example/"]})").resolved);
}

}  // namespace
}  // namespace harventa::app
