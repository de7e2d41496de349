/*
 * Follows the session through demo, unavailable and web account modes, including expiry, sign-out
 * and the name shown. Web account tests change the scripted account directly and then ask the
 * backend, which must pick up the change on its next call. Downloads are started before expiry or
 * sign-out to check that ending a session also clears unfinished work.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "testing/backend_fixture.hpp"

namespace harventa::backend {
namespace {

using core::IpcErrorCode;
using test_support::BackendSetup;
using test_support::refusal;
using test_support::refused;
using test_support::ScriptedAccount;

// Wraps the signed-in alternative in a Session, so it can be compared directly with what the
// commands return.
core::Session signed_in(std::string name, bool simulated) {
  return core::SessionSignedIn{std::move(name), simulated};
}

TEST(DemoSession, SignsInAsTheDemoAccountUnlessTheConnectionFails) {
  auto backend = test_support::simulated_backend();
  // The flag is true for the demo account and false for web accounts, here and in the signed-in
  // state.
  EXPECT_EQ(backend->get_session(), core::Session(core::SessionSignedOut{true}));

  backend->update_dev_state({.offline = true});
  EXPECT_EQ(refusal(backend->sign_in()), refused(IpcErrorCode::offline));
  backend->update_dev_state({.offline = false, .server_error = true});
  EXPECT_EQ(refusal(backend->sign_in()), refused(IpcErrorCode::server_unavailable));
  // A server error is marked as worth trying again, besides carrying its own code.
  EXPECT_TRUE(refusal(backend->sign_in())->retryable);

  backend->update_dev_state({.server_error = false});
  EXPECT_EQ(backend->sign_in(), signed_in("Utente demo", true));
  EXPECT_EQ(backend->get_session(), signed_in("Utente demo", true));
}

TEST(DemoSession, ExpirySwitchMovesTheNameAndClearingItSignsOut) {
  auto backend = test_support::simulated_backend();
  // The switch has no name to move while signed out, so the session stays as it was.
  backend->update_dev_state({.session_expired = true});
  EXPECT_EQ(backend->get_session(), core::Session(core::SessionSignedOut{true}))
      << "nothing to expire while signed out";

  ASSERT_TRUE(backend->sign_in());
  // Gives the expiry something to clear; the list is expected to be empty afterwards.
  backend->start_download("demo-faro-eq");
  EXPECT_TRUE(backend->update_dev_state({.session_expired = true}).session_expired);
  EXPECT_EQ(backend->get_session(), core::Session(core::SessionExpired{"Utente demo"}));
  EXPECT_TRUE(backend->list_downloads().empty());

  // Clearing the switch does not restore the earlier sign-in, so the user has to sign in again.
  backend->update_dev_state({.session_expired = false});
  EXPECT_EQ(backend->get_session(), core::Session(core::SessionSignedOut{true}));
}

TEST(UnavailableSession, NobodyCanSignIn) {
  auto backend = test_support::simulated_backend({.mode = AccountMode::unavailable});
  EXPECT_EQ(backend->get_session(), core::Session(core::SessionUnavailable{}));
  EXPECT_EQ(refusal(backend->sign_in()), refused(IpcErrorCode::not_allowed));
  // Signing out still succeeds in this mode and leaves the session unavailable instead of signed
  // out.
  EXPECT_EQ(backend->sign_out(), core::Session(core::SessionUnavailable{}));
}

// A free plug-in without a site page, which every signed-in web account owns.
std::shared_ptr<test_support::ScriptedCatalog> free_plugin_catalog() {
  core::ProductManifest free_plugin = test_support::product("free-plugin");
  free_plugin.access = core::ProductAccess::free;
  return test_support::live_catalog({free_plugin}, {test_support::release("free-plugin", "1.0.0")});
}

struct CloudBackend {
  // Declared before backend because its initialiser uses this pointer. Members are initialised in
  // declaration order, so swapping the two would pass an account not yet constructed.
  std::shared_ptr<ScriptedAccount> account = std::make_shared<ScriptedAccount>();
  test_support::TestBackend backend = test_support::backend_with_packages(
      {.mode = AccountMode::cloud, .catalog = free_plugin_catalog(), .account = account});
};

TEST(CloudSession, FollowsTheAccountStore) {
  CloudBackend cloud;
  auto& backend = cloud.backend;
  EXPECT_EQ(backend->get_session(), core::Session(core::SessionSignedOut{false}));
  EXPECT_EQ(refusal(backend->sign_in()), refused(IpcErrorCode::not_signed_in));

  cloud.account->sign_in_as("ada@example.org");
  // The account is signed in but its library cannot be fetched. Sign-in must still succeed, with
  // the email as the name.
  cloud.account->library = std::unexpected(cloud::SessionError::offline("no route"));
  EXPECT_EQ(backend->sign_in(), signed_in("ada@example.org", false)) << "a failed library fetch";

  cloud::MeLibrary library;
  // Once the library supplies a display name, it takes precedence over the email.
  library.account.display_name = "Ada";
  cloud.account->library = library;
  EXPECT_EQ(backend->sign_in(), signed_in("Ada", false));

  ASSERT_TRUE(backend->start_download("free-plugin"));
  // The expired session keeps "Ada", the last name known, and the unfinished download is dropped.
  cloud.account->status.kind = cloud::AccountStatus::Kind::Expired;
  EXPECT_EQ(backend->get_session(), core::Session(core::SessionExpired{"Ada"}));
  EXPECT_TRUE(backend->list_downloads().empty());

  // A default status means signed out, so the expired state and its name disappear.
  cloud.account->status = {};
  EXPECT_EQ(backend->get_session(), core::Session(core::SessionSignedOut{false}));
}

TEST(CloudSession, ShowsHarventaWithoutAnyName) {
  CloudBackend cloud;
  cloud.account->sign_in_as("");
  // With neither an email nor a display name, the fixed text is the last choice.
  cloud.account->status.email.reset();
  EXPECT_EQ(cloud.backend->sign_in(), signed_in("HARVENTA", false));
}

TEST(CloudSession, ExpiredBeforeAnyNameWasKnownShowsAnEmptyName) {
  CloudBackend cloud;
  // No sign-in came before, so there is no remembered name and the expired session carries an
  // empty one.
  cloud.account->status.kind = cloud::AccountStatus::Kind::Expired;
  EXPECT_EQ(cloud.backend->get_session(), core::Session(core::SessionExpired{""}));
}

TEST(SignOut, StopsDownloadsAndKeepsTheNamesWhenTheStoreFails) {
  CloudBackend cloud;
  auto& backend = cloud.backend;
  cloud.account->sign_in_as("ada@example.org");
  ASSERT_TRUE(backend->sign_in());
  // Makes the account store refuse the sign-out that follows.
  cloud.account->sign_out_failure = cloud::SessionError::local_storage("disk");

  EXPECT_EQ(refusal(backend->sign_out()), refused(IpcErrorCode::internal));
  // Downloads are stopped even though signing out then fails, while the session and its name stay
  // in place.
  EXPECT_EQ(backend.engine->stops, 1);
  EXPECT_EQ(backend->get_session(), signed_in("ada@example.org", false));

  cloud.account->sign_out_failure.reset();
  // With the failure removed, the same call completes, so a failed sign-out can be repeated.
  EXPECT_EQ(backend->sign_out(), core::Session(core::SessionSignedOut{false}));
}

TEST(SignOut, InDemoModeForgetsTheSessionAndTheUnfinishedDownloads) {
  auto backend = test_support::simulated_backend();
  ASSERT_TRUE(backend->sign_in());
  ASSERT_TRUE(backend->start_download("demo-faro-eq"));
  EXPECT_EQ(backend->sign_out(), core::Session(core::SessionSignedOut{true}));
  // The task was still unfinished at sign-out, so an empty list shows that it was discarded with
  // the session.
  EXPECT_TRUE(backend->list_downloads().empty());
}

}  // namespace
}  // namespace harventa::backend
