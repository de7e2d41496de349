/*
 * Drives the product commands through complete backends and compares the error codes they refuse
 * with. The order of checks is tested on purpose: an unknown product or task id shows whether an
 * earlier guard answered before the lookup. simulated_backend covers the demo behaviour, while
 * backend_with_packages exposes an engine whose recorded requests and tasks the tests read or
 * alter. Several tests build on state left by their own earlier calls, so the statements cannot be
 * reordered freely.
 */
#include <gtest/gtest.h>

#include "testing/backend_fixture.hpp"

namespace harventa::backend {
namespace {

using core::IpcErrorCode;
using test_support::refusal;
using test_support::refused;

TEST(ClaimFreeProduct, OnlyASignedInDemoAccountClaimsAPublishedFreeProductOnce) {
  auto backend = test_support::simulated_backend();
  // The id is unknown as well, so this shows that sign-in is checked before the catalog. The same
  // call after sign_in gives not_found.
  EXPECT_EQ(refusal(backend->claim_free_product("unknown")), refused(IpcErrorCode::not_signed_in));
  ASSERT_TRUE(backend->sign_in());
  EXPECT_EQ(refusal(backend->claim_free_product("unknown")), refused(IpcErrorCode::not_found));
  // This product is listed but not free, so it gets past the lookup and fails on the access check.
  EXPECT_EQ(refusal(backend->claim_free_product("demo-aurora-gate")),
            refused(IpcErrorCode::not_allowed));

  auto claimed = backend->claim_free_product("demo-eco-free");
  ASSERT_TRUE(claimed);
  EXPECT_EQ(claimed->state, core::ProductState::owned);
  // The first claim changed the ownership, so repeating it is a conflict and not a second success.
  EXPECT_EQ(refusal(backend->claim_free_product("demo-eco-free")), refused(IpcErrorCode::conflict));
}

TEST(ClaimFreeProduct, ArchivedFreeProductsAndWebAccountsAreRefused) {
  // Free but archived: the access check alone would let it through, so the refusal comes from its
  // status.
  auto archived = test_support::product("old-free");
  archived.access = core::ProductAccess::free;
  archived.status = core::ProductStatus::archived;
  auto backend =
      test_support::simulated_backend({.catalog = test_support::live_catalog({archived})});
  ASSERT_TRUE(backend->sign_in());
  EXPECT_EQ(refusal(backend->claim_free_product("old-free")), refused(IpcErrorCode::not_allowed));

  auto account = std::make_shared<test_support::ScriptedAccount>();
  account->sign_in_as("ada@example.org");
  auto cloud =
      test_support::backend_with_packages({.mode = AccountMode::cloud, .account = account});
  // The scripted account is already signed in, which lets the call reach the check that refuses
  // web accounts.
  EXPECT_EQ(refusal(cloud->claim_free_product("demo-eco-free")),
            refused(IpcErrorCode::not_allowed));
}

TEST(StartDownload, RefusesByTheProductsPrimaryAction) {
  auto backend = test_support::backend_with_packages();
  EXPECT_EQ(refusal(backend->start_download("demo-faro-eq")), refused(IpcErrorCode::not_signed_in));
  ASSERT_TRUE(backend->sign_in());
  struct Case {
    const char* product_id;
    IpcErrorCode code;
  };
  // The unknown id fails at the lookup. The others are listed and get the code that
  // download_refusal maps their primary action to.
  for (Case c : {Case{"unknown", IpcErrorCode::not_found},
                 Case{"demo-orbita-studio", IpcErrorCode::not_compatible},
                 Case{"demo-brina-delay", IpcErrorCode::conflict},
                 Case{"demo-eco-free", IpcErrorCode::not_entitled},
                 Case{"demo-costellazione-bundle", IpcErrorCode::not_entitled}}) {
    EXPECT_EQ(refusal(backend->start_download(c.product_id)), refused(c.code)) << c.product_id;
  }

  auto task = backend->start_download("demo-faro-eq");
  ASSERT_TRUE(task);
  // The task just started changes the product's primary action, so a second start is a conflict.
  EXPECT_EQ(refusal(backend->start_download("demo-faro-eq")), refused(IpcErrorCode::conflict));
  // Index 0 is the first accepted start, because the refused calls above returned before reaching
  // the engine. The reference is read before further starts add requests.
  const core::DownloadRequest& request = backend.engine->requests.at(0);
  EXPECT_EQ(request.title, "DEMO Faro EQ");
  EXPECT_EQ(core::format_semver(request.version), "3.4.0");
  EXPECT_EQ(request.os, core::Os::windows);
  EXPECT_TRUE(request.paid);
  EXPECT_EQ(request.kind, core::DownloadKind::install);

  EXPECT_TRUE(request.has_vst3);

  ASSERT_TRUE(backend->start_download("demo-velluto-comp"));
  // An installed version is what turns the kind from install into update.
  EXPECT_EQ(backend.engine->requests.at(1).kind, core::DownloadKind::update);

  // The channel is set before the start because the release is chosen during that call; the
  // expected version is a beta one.
  backend->update_settings({.channel = core::ChannelPreference::beta});
  ASSERT_TRUE(backend->start_download("demo-prisma-beta"));
  EXPECT_EQ(core::format_semver(backend.engine->requests.at(2).version), "0.9.0-beta.2");
  EXPECT_FALSE(backend.engine->requests.at(2).has_vst3) << "a standalone program";
}

TEST(StartDownload, WebAccountsNeedRealPackageDownloads) {
  auto account = std::make_shared<test_support::ScriptedAccount>();
  account->sign_in_as("ada@example.org");
  auto backend = test_support::simulated_backend({.mode = AccountMode::cloud, .account = account});
  // Even an unknown id gives not_allowed, which proves that the account is refused before the
  // catalog is searched.
  EXPECT_EQ(refusal(backend->start_download("unknown")), refused(IpcErrorCode::not_allowed));
}

TEST(Downloads, OfflineRefusesWhatStartsATransferOnly) {
  auto backend = test_support::backend_with_packages();
  ASSERT_TRUE(backend->sign_in());
  // Started while still online, so the task commands below have a real task to act on.
  auto task = backend->start_download("demo-faro-eq");
  ASSERT_TRUE(task);
  backend->update_dev_state({.offline = true});
  EXPECT_EQ(refusal(backend->claim_free_product("demo-eco-free")), refused(IpcErrorCode::offline));
  EXPECT_EQ(refusal(backend->start_download("demo-aurora-gate")), refused(IpcErrorCode::offline));
  // Resume and retry are refused for the connection before the task is looked up, whereas pause,
  // list and cancel have no such guard.
  EXPECT_EQ(refusal(backend->resume_download(task->task_id)), refused(IpcErrorCode::offline));
  EXPECT_EQ(refusal(backend->retry_download(task->task_id)), refused(IpcErrorCode::offline));
  EXPECT_TRUE(backend->pause_download(task->task_id));
  EXPECT_EQ(backend->list_downloads().size(), 1u);
  EXPECT_TRUE(backend->cancel_download(task->task_id));
  // Uninstalling changes the local install record and starts no transfer, so it works offline too.
  EXPECT_TRUE(backend->uninstall_product("demo-cometa-synth"));
}

TEST(Downloads, UnknownTasksAreNotFoundOnEitherEngine) {
  using Operation = std::optional<core::IpcError> (*)(LauncherBackend&);
  // The lambdas capture nothing, so they convert to the plain function pointer type and fit in one
  // table.
  const std::pair<const char*, Operation> operations[] = {
      {"pause", [](LauncherBackend& b) { return refusal(b.pause_download("task-9")); }},
      {"resume", [](LauncherBackend& b) { return refusal(b.resume_download("task-9")); }},
      {"cancel", [](LauncherBackend& b) { return refusal(b.cancel_download("task-9")); }},
      {"retry", [](LauncherBackend& b) { return refusal(b.retry_download("task-9")); }},
  };
  for (auto* make : {&test_support::simulated_backend, &test_support::backend_with_packages}) {
    auto backend = make({});
    ASSERT_TRUE(backend->sign_in());
    // With one real task present, an engine that ignored the id would wrongly succeed instead of
    // finding nothing.
    ASSERT_TRUE(backend->start_download("demo-faro-eq"));
    for (const auto& [name, operation] : operations) {
      EXPECT_EQ(operation(*backend.launcher), refused(IpcErrorCode::not_found)) << name;
    }
  }
}

TEST(Uninstall, ForgetsTheVersionUnlessADownloadIsUnfinished) {
  auto backend = test_support::backend_with_packages();
  // Uninstall does not ask for a sign-in, so the signed-out caller learns that the product is not
  // installed.
  EXPECT_EQ(refusal(backend->uninstall_product("demo-faro-eq")), refused(IpcErrorCode::not_found));
  ASSERT_TRUE(backend->sign_in());
  ASSERT_TRUE(backend->start_download("demo-velluto-comp"));
  // Set by hand because a failed download still counts as unfinished and must block the uninstall.
  backend.engine->tasks[0].state = core::DownloadState::failed;
  EXPECT_EQ(refusal(backend->uninstall_product("demo-velluto-comp")),
            refused(IpcErrorCode::conflict));

  auto actions = backend->uninstall_product("demo-cometa-synth");
  ASSERT_TRUE(actions);
  EXPECT_EQ(actions->installed_version, std::nullopt);
  // The version is gone after the first uninstall, so the second has nothing to find.
  EXPECT_EQ(refusal(backend->uninstall_product("demo-cometa-synth")),
            refused(IpcErrorCode::not_found));
}

TEST(OpenProduct, OpensAnInstalledStandaloneProductOfTheDemoAccount) {
  auto demo = test_support::simulated_backend();
  ASSERT_TRUE(demo->sign_in());
  EXPECT_EQ(demo->open_product("demo-cometa-synth"),
            (core::OpenProductResult{"demo-cometa-synth", true}));
  // Both products are listed, so they pass the lookup and are refused by the conditions for
  // opening.
  EXPECT_EQ(refusal(demo->open_product("demo-orbita-studio")), refused(IpcErrorCode::not_allowed));
  EXPECT_EQ(refusal(demo->open_product("demo-brina-delay")), refused(IpcErrorCode::not_allowed));
  EXPECT_EQ(refusal(demo->open_product("unknown")), refused(IpcErrorCode::not_found));

  auto cloud = test_support::simulated_backend(
      {.mode = AccountMode::cloud, .account = std::make_shared<test_support::ScriptedAccount>()});
  // The account mode is checked before the lookup; otherwise this unknown id would give not_found.
  EXPECT_EQ(refusal(cloud->open_product("unknown")), refused(IpcErrorCode::not_allowed));
}

TEST(OpenExternalLink, OnlySimulatedForAllowlistedAddressesInDemoMode) {
  auto demo = test_support::simulated_backend();
  std::string url = "https://www.harventa-demo.example/prodotti/demo-aurora-gate";
  // The false is opened and the true is simulated: the command accepts the address without opening
  // it.
  EXPECT_EQ(demo->open_external_link(url), (core::OpenLinkResult{url, false, true}));
  // Being on the same host is not enough for an address to be accepted.
  EXPECT_EQ(refusal(demo->open_external_link("http://www.harventa-demo.example/")),
            refused(IpcErrorCode::not_allowed));
  auto unavailable = test_support::simulated_backend({.mode = AccountMode::unavailable});
  EXPECT_EQ(refusal(unavailable->open_external_link(url)), refused(IpcErrorCode::not_allowed));
}

}  // namespace
}  // namespace harventa::backend
