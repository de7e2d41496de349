#include "harventa/cloud/account_store.hpp"

#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <future>
#include <harventa/testing/small_file_system.hpp>
#include <optional>
#include <thread>

#include "harventa/cloud/account_file.hpp"
#include "harventa/cloud/callback_listener.hpp"
#include "testing/signin_fixture.hpp"
#include "testing/temp_folder.hpp"

namespace harventa::cloud {
namespace {

using namespace std::chrono_literals;
using test_support::AuthorizeOutcome;
using test_support::TestResponse;

// The account the site signs in until a test calls set_account with another one.
const std::string kAccountId = "0f8fad5b-d9cb-469f-a165-70867728950e";

TestResponse status(int code) {
  TestResponse response;
  response.status = code;
  return response;
}

// GoogleTest builds a new fixture object for each TEST_F, so changes to its members, such as a
// moved clock or a failing protector, do not reach the next test.
class AccountStoreTest : public test_support::SignInFixture {};

TEST_F(AccountStoreTest, SignsInWritesAProtectedFileAndKeepsItAcrossARestart) {
  auto store = open_store();
  auto signed_in = store->sign_in_with_browser();
  ASSERT_TRUE(signed_in) << describe_session_error(signed_in.error());
  EXPECT_EQ(*signed_in, (AccountStatus{AccountStatus::Kind::SignedIn, kAccountId,
                                       std::string("customer@example.com")}));
  EXPECT_NE(browser->last_page().find("<h1>Accesso completato</h1>"), std::string::npos);

  // The authorize address carried the PKCE query; the code went back once.
  const std::string opened = browser->opened().at(0);
  EXPECT_NE(opened.find("/desktop/authorize?response_type=code&client_id=harventa-launcher&"
                        "redirect_uri=http%3A%2F%2F127.0.0.1%3A"),
            std::string::npos);
  EXPECT_EQ(token_requests(), 1u);

  struct stat info {};
  ASSERT_EQ(::stat(account_file().c_str(), &info), 0);
  // Masking with 0777 drops the file type bits and leaves the permissions: read and write for the
  // owner, nothing for group and others.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  const std::string protected_text = test_support::read_text_file(account_file()).value_or("");
  EXPECT_TRUE(protected_text.starts_with("PROT"));
  // Reading through the same protector proves the file can be opened again. The refresh token
  // found this way is then searched for in the raw text, where it must not appear in the clear.
  auto stored = read_account_file(account_file(), *protector);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->account_id, kAccountId);
  EXPECT_EQ(protected_text.find(stored->refresh_token), std::string::npos);

  // A restart keeps the account without an access token: the first use refreshes.
  auto restarted = open_store();
  EXPECT_EQ(restarted->current_account().kind, AccountStatus::Kind::SignedIn);
  // The restarted store has read a refresh token but holds no access token, so this call has to
  // ask the site: one request from the sign-in plus this one makes two.
  auto token = restarted->current_access_token();
  ASSERT_TRUE(token);
  EXPECT_EQ(token_requests(), 2u);
  EXPECT_NE(read_account_file(account_file(), *protector)->refresh_token, stored->refresh_token);
  EXPECT_EQ(site.live_refresh_tokens(), 1u);  // rotated: the old one is spent
}

TEST_F(AccountStoreTest, MapsEachFailedSignIn) {
  // The NoRedirect row ends only when this wait runs out, so a short wait keeps the test quick.
  sign_in_wait = 300ms;
  struct Case {
    AuthorizeOutcome outcome;
    OAuthError::Kind kind;
    std::string page;
  };
  const Case cases[] = {
      {AuthorizeOutcome::Deny, OAuthError::Kind::Denied, "Accesso annullato"},
      {AuthorizeOutcome::ForeignState, OAuthError::Kind::StateMismatch, "Richiesta non valida"},
      {AuthorizeOutcome::NoCode, OAuthError::Kind::InvalidCallback, "Richiesta non valida"},
      {AuthorizeOutcome::NoRedirect, OAuthError::Kind::TimedOut, ""},
  };
  for (const Case& c : cases) {
    // A new store per row keeps one failed attempt from influencing the next. The status must be
    // SignedOut, not Expired, because there was no session that could have ended.
    site.set_authorize_outcome(c.outcome);
    auto store = open_store();
    auto result = store->sign_in_with_browser();
    ASSERT_FALSE(result);
    ASSERT_EQ(result.error().kind, SessionError::Kind::SignIn);
    EXPECT_EQ(result.error().oauth->kind, c.kind);
    EXPECT_NE(browser->last_page().find(c.page), std::string::npos) << c.page;
    EXPECT_EQ(store->current_account().kind, AccountStatus::Kind::SignedOut);
  }
  EXPECT_FALSE(std::filesystem::exists(account_file()));

  site.set_authorize_outcome(AuthorizeOutcome::Approve);
  // From here the browser step succeeds and the exchange of the code for tokens fails. A 400 means
  // the site refused the request, while a 503 means it could not serve it, and the two give
  // different messages.
  service.script("/api/desktop/v1/token", status(400));
  auto refused = open_store()->sign_in_with_browser();
  ASSERT_FALSE(refused);
  EXPECT_EQ(describe_session_error(refused.error()),
            "sign-in: the sign-in service refused the request (400)");
  // One scripted 503 is enough to fail the sign-in, so the code exchange is not repeated. A
  // refresh does get a second try, which is why its test scripts two.
  service.script("/api/desktop/v1/token", status(503));
  auto unavailable = open_store()->sign_in_with_browser();
  ASSERT_FALSE(unavailable);
  EXPECT_EQ(describe_session_error(unavailable.error()),
            "sign-in: the sign-in service cannot be reached: HTTP 503");

  // A status of 200 alone does not make a sign-in: the body is valid JSON but holds nothing beyond
  // an access token, so it is rejected as InvalidAnswer.
  TestResponse not_a_token = status(200);
  not_a_token.body = R"({"access_token":"nope"})";
  service.script("/api/desktop/v1/token", not_a_token);
  auto invalid = open_store()->sign_in_with_browser();
  ASSERT_FALSE(invalid);
  EXPECT_EQ(invalid.error().oauth->kind, OAuthError::Kind::InvalidAnswer);

  browser->fail_with("xdg-open exited with 3");
  auto no_browser = open_store()->sign_in_with_browser();
  ASSERT_FALSE(no_browser);
  EXPECT_EQ(describe_session_error(no_browser.error()),
            "sign-in: the browser cannot be opened: open_url failed: xdg-open exited with 3");
  EXPECT_FALSE(std::filesystem::exists(account_file()));
}

TEST_F(AccountStoreTest, ASignInWhoseFileCannotBeSavedKeepsThePreviousSession) {
  auto store = signed_in_store();
  const auto before = store->current_account();
  // The site now answers with a different account. If the store took over the new session before
  // saving it, current_account would show the other id and the comparison with before would fail.
  site.set_account({"11111111-2222-4333-8444-555555555555", "other@example.com"});

  protector->fail_protect = true;
  auto unprotected = store->sign_in_with_browser();
  ASSERT_FALSE(unprotected);
  EXPECT_EQ(describe_session_error(unprotected.error()), "local storage: dpapi failed: refused");
  EXPECT_EQ(store->current_account(), before);
  protector->fail_protect = false;

  // The rename fails: no temporary file is left behind.
  std::filesystem::remove(account_file());
  // A directory with an entry in it now sits at the account file's path. A file cannot be renamed
  // over a directory, so the temporary file can be written but the last step of the save fails.
  std::filesystem::create_directories(account_file() / "in-the-way");
  auto not_renamed = store->sign_in_with_browser();
  ASSERT_FALSE(not_renamed);
  EXPECT_EQ(not_renamed.error().kind, SessionError::Kind::LocalStorage);
  EXPECT_EQ(store->current_account(), before);
  // The single entry is the blocking directory itself; a leftover temporary file would make it
  // two.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
}

TEST_F(AccountStoreTest, RefusesWhenBothPortsAreTakenOrASignInIsRunning) {
  // Port 0 lets the system choose a free port. The two listeners stay bound until the test ends,
  // so the store is given exactly two ports that are both in use.
  const std::uint16_t any[] = {0};
  auto first = bind_callback_listener(any);
  auto second = bind_callback_listener(any);
  auto store = open_store({first->port, second->port});
  auto taken = store->sign_in_with_browser();
  ASSERT_FALSE(taken);
  EXPECT_EQ(describe_session_error(taken.error()), "sign-in: no free callback port on 127.0.0.1");
  // The callback port has to be bound before the browser opens, as the authorize address contains
  // it. Without a port, no page may be opened.
  EXPECT_TRUE(browser->opened().empty());

  site.set_authorize_outcome(AuthorizeOutcome::NoRedirect);
  // Long enough for the second attempt to arrive while the first is still waiting for its
  // callback.
  sign_in_wait = 1500ms;
  auto waiting = open_store();
  // The first sign-in blocks its thread until the wait is over. The loop below holds the second
  // attempt back until the browser has been opened, which shows that the first one is under way.
  auto running = std::async(std::launch::async, [&] { return waiting->sign_in_with_browser(); });
  while (browser->opened().empty()) std::this_thread::sleep_for(10ms);
  auto second_sign_in = waiting->sign_in_with_browser();
  ASSERT_FALSE(second_sign_in);
  EXPECT_EQ(second_sign_in.error().kind, SessionError::Kind::SignInInProgress);
  // The refused second attempt must not disturb the first, which still runs to its own timeout.
  // Calling get also joins the thread before the locals it refers to are destroyed.
  EXPECT_EQ(running.get().error().oauth->kind, OAuthError::Kind::TimedOut);
}

TEST_F(AccountStoreTest, ReusesATokenUntilAMinuteBeforeItsExpiry) {
  // Seven days are offered, but the store counts at most 86400 seconds, so the steps below are
  // measured from one day.
  site.set_expires_in(604800);  // counts as one day
  auto store = signed_in_store();
  const std::string first = store->current_access_token().value();
  // At 86400 - 61 seconds the token has 61 seconds left and is reused. One second later 60 are
  // left, which is inside the margin, and the store refreshes.
  clock += 86'400 - 61;
  EXPECT_EQ(store->current_access_token(), first);
  EXPECT_EQ(token_requests(), 1u);
  clock += 1;
  const std::string second = store->current_access_token().value();
  EXPECT_NE(second, first);
  EXPECT_EQ(token_requests(), 2u);
}

TEST_F(AccountStoreTest, RefreshFailuresKeepOrEndTheSession) {
  auto store = signed_in_store();
  // Two answers are needed because the refresh tries again after a 503. With one, the retry would
  // reach the site and succeed.
  service.script("/api/desktop/v1/token", status(503));
  service.script("/api/desktop/v1/token", status(503));
  // Passing true forces a refresh although the token from the sign-in is still fresh. An outage
  // gives an error for this call but leaves the session in place.
  auto offline = store->access_token_with_refresh(true);
  ASSERT_FALSE(offline);
  EXPECT_EQ(describe_session_error(offline.error()), "offline: HTTP 503");
  EXPECT_EQ(token_requests(), 3u);  // sign-in, then the refresh and its one retry
  EXPECT_EQ(store->current_account().kind, AccountStatus::Kind::SignedIn);

  // A 400 is the site's verdict on the refresh token, not an outage, so the session ends: the
  // status becomes Expired and the file is deleted, which keeps the next start from trying the
  // same token.
  service.script("/api/desktop/v1/token", status(400));
  auto expired = store->access_token_with_refresh(true);
  ASSERT_FALSE(expired);
  EXPECT_EQ(expired.error().kind, SessionError::Kind::SessionExpired);
  EXPECT_EQ(store->current_account().kind, AccountStatus::Kind::Expired);
  EXPECT_FALSE(std::filesystem::exists(account_file()));
  EXPECT_FALSE(store->current_access_token());
}

TEST_F(AccountStoreTest, ARefreshForAnotherAccountEndsTheSession) {
  auto store = signed_in_store();
  // The refresh itself succeeds, but its answer names another account. The store must not slip
  // from one customer to the other under a running session, so it treats this as the end of the
  // session.
  site.set_account({"11111111-2222-4333-8444-555555555555", "other@example.com"});
  EXPECT_EQ(store->access_token_with_refresh(true).error().kind,
            SessionError::Kind::SessionExpired);
  EXPECT_EQ(store->current_account().kind, AccountStatus::Kind::Expired);
  EXPECT_FALSE(std::filesystem::exists(account_file()));
}

// A refresh spends the stored refresh token; one whose successor could not be
// saved would leave the file with a retired token, and the next start would
// find the session refused.
TEST_F(AccountStoreTest, SpendsNoRefreshTokenWhoseSuccessorCannotBeSaved) {
  // The store is destroyed at once; what matters is the account file it leaves for the loop below.
  ASSERT_TRUE(signed_in_store());
  const std::filesystem::path moved = folder.string() + ".moved";
  // The limit is in force while the object exists. Being optional, it can be started by block and
  // ended by unblock.
  std::optional<harventa::test_support::FileSizeLimit> full;
  // One way to make saving impossible, with the step that undoes it and the error the store must
  // report.
  struct Case {
    const char* name;
    std::function<void()> block;  // keeps the data folder from taking a new file
    std::function<void()> unblock;
    std::string error;
  };
  const Case cases[] = {
      {"folder gone, a file in its place",
       [&] {
         std::filesystem::rename(folder, moved);
         test_support::write_text_file(folder, "in the way");
       },
       [&] {
         std::filesystem::remove(folder);
         std::filesystem::rename(moved, folder);
       },
       "local storage: Not a directory"},
      {"no room", [&] { full.emplace(1024); }, [&] { full.reset(); },
       "local storage: File too large"},
      {"keyring refuses", [&] { protector->fail_protect = true; },
       [&] { protector->fail_protect = false; }, "local storage: dpapi failed: refused"},
  };
  for (const Case& c : cases) {
    // Opened before block runs, so the store has loaded the account and the failure falls on the
    // refresh, not on the start.
    auto store = open_store();  // a start: no access token yet
    const std::size_t requests = token_requests();
    c.block();
    auto token = store->access_token_with_refresh(false);
    // Undone before the first assertion, since a failing ASSERT leaves the test and would
    // otherwise leave the folder moved away or the limit active.
    c.unblock();
    ASSERT_FALSE(token) << c.name;
    EXPECT_EQ(describe_session_error(token.error()), c.error) << c.name;
    // An unchanged count shows that the store tries whether it can save before it contacts the
    // site. This has to be compared before the next start below, which makes a token request of
    // its own.
    EXPECT_EQ(token_requests(), requests) << c.name << ": the refresh token was spent";
    EXPECT_EQ(store->current_account().kind, AccountStatus::Kind::SignedIn) << c.name;
    // The stored token still works, and using it saves its successor, so the next row again begins
    // with a usable file.
    EXPECT_TRUE(open_store()->current_access_token()) << c.name << ": the next start is refused";
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1)
      << "no temporary file is left behind";

  // A data folder that cannot be written is named once at start.
  const harventa::test_support::FileSizeLimit no_room(1024);
  testing::internal::CaptureStderr();
  auto started = open_store();
  // The whole output is compared, so a second warning would fail the test as well.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[harventa] warning: the data folder cannot be written in this run, the sign-in is "
            "kept as stored: " +
                folder.string() + ": File too large\n");
  EXPECT_EQ(started->current_account().kind, AccountStatus::Kind::SignedIn);
}

// The next start reads the file: it must hold the session's tokens whatever
// happened to it while the program ran.
TEST_F(AccountStoreTest, WritesTheAccountFileAgainWhenItIsNotTheOneWritten) {
  auto store = signed_in_store();
  // The exact bytes are kept: the rows below must bring back this same content, not merely some
  // readable file.
  const std::string saved = test_support::read_text_file(account_file()).value();
  struct Case {
    const char* name;
    std::function<void()> change;
  };
  const Case cases[] = {
      {"removed", [&] { std::filesystem::remove(account_file()); }},
      {"data folder removed", [&] { std::filesystem::remove_all(folder); }},
      // In the second of the write, where file times have whole seconds.
      {"damaged in place",
       [&] { harventa::test_support::edit_keeping_time(account_file(), "XX"); }},
      {"replaced",
       [&] {
         // This file can be read and decrypted but belongs to another session. Being readable is
         // therefore not enough; the store has to notice that it is not what it wrote.
         ASSERT_TRUE(write_account_file(account_file(), *protector,
                                        R"({"v":1,"refresh_token":"r","account_id":"a"})"));
       }},
  };
  for (const Case& c : cases) {
    c.change();
    // Asking for the account is what triggers the check and the rewrite, so it has to come before
    // the file is read.
    EXPECT_EQ(store->current_account().kind, AccountStatus::Kind::SignedIn) << c.name;
    EXPECT_EQ(test_support::read_text_file(account_file()), saved) << c.name;
  }

  // The site retired the old token, but the new one could not be saved: saved
  // as soon as the file can be written again.
  std::filesystem::remove(account_file());
  std::filesystem::create_directories(account_file() / "in-the-way");
  // The folder still accepts new files, so the refresh goes ahead and spends the old token; then
  // the rename onto the directory fails. The store has to hold the new token in memory until it
  // can be saved.
  auto unsaved = store->access_token_with_refresh(true);
  ASSERT_FALSE(unsaved);
  EXPECT_EQ(unsaved.error().kind, SessionError::Kind::LocalStorage);
  std::filesystem::remove_all(account_file());
  EXPECT_EQ(store->current_account().kind, AccountStatus::Kind::SignedIn);
  // Different bytes show that the successor was written and not the retired token, and the start
  // below proves that the site accepts it.
  EXPECT_NE(test_support::read_text_file(account_file()), saved);
  EXPECT_TRUE(open_store()->current_access_token()) << "the next start is refused";
}

TEST_F(AccountStoreTest, FetchesTheLibraryWithOneRetryAfter401) {
  site.set_library_items(
      R"([{"product_id":"comp-1","site_product_slug":"comp-1","state":"active","source":"purchase","held":false}])");
  auto store = signed_in_store();
  auto library = store->fetch_library();
  ASSERT_TRUE(library) << describe_session_error(library.error());
  EXPECT_EQ(library->items.at(0).product_id, "comp-1");

  // The store cannot know that its token was revoked. The library request gets a 401, a refresh
  // follows, and the repeated request succeeds: two token requests in all, counting the sign-in.
  site.revoke_access_tokens();
  ASSERT_TRUE(store->fetch_library());
  EXPECT_EQ(token_requests(), 2u);

  // A 500 says nothing about the token, so the session stays.
  service.script("/v1/me/library", status(500));
  EXPECT_EQ(store->fetch_library().error().kind, SessionError::Kind::ServiceUnavailable);
  EXPECT_EQ(store->current_account().kind, AccountStatus::Kind::SignedIn);

  // The first 401 leads to a refresh, which succeeds, and the second refuses the fresh token too.
  // Another refresh would not help, so the session ends.
  service.script("/v1/me/library", status(401));
  service.script("/v1/me/library", status(401));
  EXPECT_EQ(store->fetch_library().error().kind, SessionError::Kind::SessionExpired);
  EXPECT_EQ(store->current_account().kind, AccountStatus::Kind::Expired);
  EXPECT_FALSE(std::filesystem::exists(account_file()));
}

// While a library request is on its way, another thread may replace or end the session. A late 401
// then concerns a token that is no longer in use and must not delete the newer state.
TEST_F(AccountStoreTest, ASecond401EndsOnlyTheSessionWhoseTokenWasRefused) {
  struct Case {
    std::string meanwhile;
    SessionError::Kind error;
    AccountStatus::Kind status;
  };
  const Case cases[] = {
      {"refresh", SessionError::Kind::ServiceUnavailable, AccountStatus::Kind::SignedIn},
      {"sign-out", SessionError::Kind::NotSignedIn, AccountStatus::Kind::SignedOut},
  };
  for (const Case& c : cases) {
    auto store = signed_in_store();
    // The count has to start from zero in each round, or the loop below would end at once on the
    // requests of the round before.
    service.clear_requests();
    service.script("/v1/me/library", status(401));
    TestResponse slow = status(401);
    // The second 401 is held back for 1500 ms. Once two library requests have been counted, the
    // fetch has refreshed and is waiting for this answer, which leaves time for the change below.
    slow.fault.head_delay = 1500ms;
    service.script("/v1/me/library", slow);
    auto fetch = std::async(std::launch::async, [&] { return store->fetch_library(); });
    while (service.request_count("/v1/me/library") < 2) std::this_thread::sleep_for(5ms);
    if (c.meanwhile == "refresh") {
      // The forced refresh gives the store a newer token than the one the slow answer refuses, so
      // the fetch reports ServiceUnavailable and the session goes on.
      ASSERT_TRUE(store->access_token_with_refresh(true));
    } else {
      store->sign_out_account();
    }
    auto result = fetch.get();
    ASSERT_FALSE(result) << c.meanwhile;
    EXPECT_EQ(result.error().kind, c.error) << c.meanwhile;
    EXPECT_EQ(store->current_account().kind, c.status) << c.meanwhile;
    // The file must agree with the status: present after the refresh, gone after the sign-out.
    EXPECT_EQ(std::filesystem::exists(account_file()), c.status == AccountStatus::Kind::SignedIn)
        << c.meanwhile;
  }
}

TEST_F(AccountStoreTest, SignsOutWithALogoutOnlyWhenSignedIn) {
  auto store = signed_in_store();
  // Drops the sign-in requests so that the list below holds nothing but what the sign-out sends.
  service.clear_requests();
  EXPECT_EQ(store->sign_out_account()->kind, AccountStatus::Kind::SignedOut);
  auto logouts = service.requests();
  ASSERT_EQ(logouts.size(), 1u);
  EXPECT_EQ(logouts[0].path, "/api/desktop/v1/logout");
  EXPECT_TRUE(logouts[0].header("authorization")->starts_with("Bearer hva_"));
  EXPECT_TRUE(logouts[0].body.starts_with("refresh_token=hvr_"));
  EXPECT_FALSE(std::filesystem::exists(account_file()));
  // The logout retires the refresh token on the site too, so a copy of it would be of no use.
  EXPECT_EQ(site.live_refresh_tokens(), 0u);

  // After a restart there is no access token yet: no authorization header.
  signed_in_store();
  auto restarted = open_store();
  service.clear_requests();
  restarted->sign_out_account();
  ASSERT_EQ(service.requests().size(), 1u);
  EXPECT_FALSE(service.requests()[0].header("authorization"));

  // Expired: no logout request at all.
  auto expired = signed_in_store();
  // A 401 on the refresh ends the session just as a 400 does.
  service.script("/api/desktop/v1/token", status(401));
  expired->access_token_with_refresh(true);
  service.clear_requests();
  EXPECT_EQ(expired->sign_out_account()->kind, AccountStatus::Kind::SignedOut);
  EXPECT_TRUE(service.requests().empty());
}

TEST_F(AccountStoreTest, DeletesUnusableAccountFilesAtStart) {
  // The kept flag covers both the file and the status: a file that is not kept is deleted and the
  // store starts signed out. A version other than 1 or a missing refresh token is enough for that.
  struct Case {
    std::string json;
    bool kept;
  };
  const Case cases[] = {
      {R"({"v":1,"refresh_token":"r","account_id":""})", true},
      {R"({"v":2,"refresh_token":"r","account_id":"a"})", false},
      {R"({"v":1,"refresh_token":"","account_id":"a"})", false},
      {R"({"v":1})", false},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(write_account_file(account_file(), *protector, c.json));
    auto store = open_store();
    EXPECT_EQ(store->current_account().kind,
              c.kept ? AccountStatus::Kind::SignedIn : AccountStatus::Kind::SignedOut)
        << c.json;
    EXPECT_EQ(std::filesystem::exists(account_file()), c.kept) << c.json;
  }
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // store opens. The protector cannot open it, and unlike a locked keyring that will not change,
  // so the file goes.
  std::ofstream(account_file()) << "protected for someone else";
  EXPECT_EQ(open_store()->current_account().kind, AccountStatus::Kind::SignedOut);
  EXPECT_FALSE(std::filesystem::exists(account_file()));
}

// A keyring that is locked or not there yet must not cost the customer the account.
TEST_F(AccountStoreTest, KeepsTheFileWhileTheKeyringIsNotAvailable) {
  ASSERT_TRUE(signed_in_store());
  const auto saved = test_support::read_text_file(account_file());
  const std::string refresh_token = read_account_file(account_file(), *protector)->refresh_token;

  // The protector now reports that it cannot answer yet, which is different from failing to
  // decrypt. The store starts signed out for this run but leaves the file byte for byte as it was.
  protector->not_available = true;
  testing::internal::CaptureStderr();
  auto locked_start = open_store();
  const std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_EQ(locked_start->current_account().kind, AccountStatus::Kind::SignedOut);
  EXPECT_EQ(test_support::read_text_file(account_file()), saved);
  EXPECT_EQ(printed,
            "[harventa] account file kept unread until the next start: "
            "secret service failed: the keyring is locked\n");
  // The message goes to the error output, where the refresh token must never appear.
  EXPECT_EQ(printed.find(refresh_token), std::string::npos);

  protector->not_available = false;
  auto next_start = open_store();
  EXPECT_EQ(next_start->current_account().kind, AccountStatus::Kind::SignedIn);
  EXPECT_TRUE(next_start->current_access_token());
}

TEST_F(AccountStoreTest, AcceptsOnlyPlainOriginsAsTheSiteBase) {
  EXPECT_TRUE(make_site_sign_in_config("https://www.harventa.example", {48217, 48218}));
  EXPECT_TRUE(make_site_sign_in_config(production_site_base(), {48217}));
  // Each address breaks one rule: an empty fragment, an empty query, a user name, plain http to a
  // host that is not loopback, and a foreign scheme.
  for (const char* base : {"https://a.example/#", "https://a.example/?", "https://u@a.example",
                           "http://a.example", "ftp://a.example"}) {
    EXPECT_FALSE(make_site_sign_in_config(base, {48217})) << base;
  }
  // The configuration is built by hand here, without make_site_sign_in_config, and loading the
  // store must still refuse its base address.
  auto refused =
      load_account_store({"http://a.example", {0}}, new_api_client(service.base_url()).value(),
                         browser, protector, folder);
  ASSERT_FALSE(refused);
  EXPECT_EQ(describe_session_error(refused.error()),
            "sign-in: the sign-in service answered something unexpected: the API address must be "
            "https, or http on the loopback interface: http://a.example");
}

}  // namespace
}  // namespace harventa::cloud
