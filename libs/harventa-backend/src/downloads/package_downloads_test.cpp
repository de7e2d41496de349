/*
 * Runs whole download jobs through the engine and checks what they leave behind: the task's state
 * and error, the files in the packages and plug-in folders, and the requests the service received.
 * A test offers a package under a product id, starts a request for it and polls until the job
 * ends. Completions are handed out once, so a test that counts them has to do its own polling. Two
 * openers wrap the real one to produce outcomes that an installer script alone cannot bring about.
 */
#include "downloads/package_downloads.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "testing/package_fixture.hpp"

namespace harventa::backend {
namespace {

using core::DownloadState;
using core::DownloadTaskError;
using harventa::test_support::read_text_file;
using harventa::test_support::write_text_file;
using std::chrono::steady_clock;
using test_support::padded;
namespace fs = std::filesystem;

class PackageDownloadsTest : public test_support::PackageDownloadsFixture {
 protected:
  bool in_state(const std::string& task_id, DownloadState state) {
    return engine().view(task_id).value().state == state;
  }
};

TEST_F(PackageDownloadsTest, DownloadsVerifiesRunsAndConfirmsThePlugIn) {
  // A body comes in pieces of at most 256 KiB, so 1,500,000 bytes take at least six of them and
  // the partial file is really appended to.
  const std::string package = padded(installer("Comp.vst3"), 1'500'000);
  offer("comp", package);
  const auto started = engine().start(request_for("comp", package));
  EXPECT_EQ(started.task_id, "pkg-1");
  // No other worker is alive, so start() itself sets the job going instead of leaving it queued.
  EXPECT_EQ(started.state, DownloadState::downloading);
  EXPECT_EQ(started.bytes_total, package.size());
  EXPECT_FALSE(started.simulated);
  EXPECT_EQ(engine().phase_of("comp"), core::DownloadPhase::downloading);

  const auto done = wait_until_ended("pkg-1");
  EXPECT_EQ(done.state, DownloadState::completed);
  EXPECT_EQ(done.error, std::nullopt);
  EXPECT_EQ(done.bytes_done, package.size());
  EXPECT_EQ(read_text_file(package_file("comp")), package);  // the package is kept
  // Mode 0700: other users can neither list the kept packages nor replace one.
  EXPECT_EQ(fs::status(packages).permissions(), fs::perms::owner_all);
  EXPECT_FALSE(fs::exists(package_file("comp").string() + ".part"));
  EXPECT_TRUE(fs::exists(user_plugins / "Comp.vst3" / "Contents" / "plugin.so"));
  // A completed job stays listed but gives its product no phase, whereas a failed one would still
  // show as failed.
  EXPECT_EQ(engine().phase_of("comp"), core::DownloadPhase::none);

  const auto completions = engine().bring_up_to_date(0, false);
  EXPECT_TRUE(completions.empty());  // reported once, by the call that saw it complete
}

// Eleven jobs are one more than the list keeps: pkg-1 drops out and pkg-2 becomes the oldest, yet
// all eleven completions must have been reported, in order and without repeats.
TEST_F(PackageDownloadsTest, ReportsEachCompletionOnceAndKeepsTheTenNewest) {
  std::vector<std::string> reported;
  for (int i = 1; i <= 11; ++i) {
    const std::string id = "prog-" + std::to_string(i);
    const std::string package = "#!/bin/sh\nexit 0\n# " + id + "\n";
    offer(id, package);
    auto request = request_for(id, package);
    // The script installs nothing, so a job that expected a plug-in would fail; without one, exit
    // code 0 is enough.
    request.has_vst3 = false;
    const auto task = engine().start(request);
    // Polls by hand so that the completions land in `reported`. Running out of the 20 seconds
    // fails nothing here; the counts at the end show it.
    for (auto start = steady_clock::now();
         steady_clock::now() - start < std::chrono::seconds(20);) {
      for (const auto& completion : engine().bring_up_to_date(0, false)) {
        reported.push_back(completion.product_id);
      }
      // The job may complete between the call above and this look. Its completion then comes with
      // a later call: the next job's first round or, for the last job, the loop after this one.
      if (engine().view(task.task_id)->state == DownloadState::completed) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  for (const auto& completion : engine().bring_up_to_date(0, false)) {
    reported.push_back(completion.product_id);
  }
  ASSERT_EQ(reported.size(), 11u);
  EXPECT_EQ(reported.front(), "prog-1");
  EXPECT_EQ(reported.back(), "prog-11");
  const auto left = engine().list();
  ASSERT_EQ(left.size(), 10u);
  EXPECT_EQ(left.front().task_id, "pkg-2");
}

TEST_F(PackageDownloadsTest, InstallerOutcomesDecideTheJob) {
  struct Case {
    std::string product_id;
    std::string package;
    bool has_vst3;
    DownloadState state;
    std::optional<DownloadTaskError> error;
  };
  // How long a job looks for the plug-in after its installer succeeded; kept short because one
  // case uses it up.
  install_wait = std::chrono::milliseconds(1'200);
  // The second and third cases run the same script, so only has_vst3 decides between failed and
  // completed. In the last, the shell kills itself through its own process id and leaves no exit
  // code at all.
  const std::vector<Case> cases{
      {"exit-1", installer("Broken.vst3", 1), true, DownloadState::failed,
       DownloadTaskError::install_failed},
      {"nothing-installed", "#!/bin/sh\nexit 0\n", true, DownloadState::failed,
       DownloadTaskError::install_failed},
      {"standalone", "#!/bin/sh\nexit 0\n", false, DownloadState::completed, std::nullopt},
      {"killed", "#!/bin/sh\nkill -9 $$\n", true, DownloadState::failed,
       DownloadTaskError::install_failed},
  };
  for (const Case& c : cases) {
    offer(c.product_id, c.package);
    auto request = request_for(c.product_id, c.package);
    request.has_vst3 = c.has_vst3;
    const auto started = steady_clock::now();
    const auto done = wait_until_ended(engine().start(request).task_id);
    EXPECT_EQ(done.state, c.state) << c.product_id;
    EXPECT_EQ(done.error, c.error) << c.product_id;
    // The verified package stays whatever the installer did, so another attempt need not download
    // it again.
    EXPECT_EQ(read_text_file(package_file(c.product_id)), c.package) << c.product_id;
    if (c.product_id == "nothing-installed") {
      EXPECT_GE(steady_clock::now() - started, install_wait);  // it waited for the plug-in
    }
  }
}

TEST_F(PackageDownloadsTest, ARequestOtherThanTheServedFileFailsVerification) {
  const std::string package = installer("Comp.vst3");
  offer("comp", package);

  // The grant names another digest: nothing is fetched.
  auto other_digest = request_for("comp", package);
  // One flipped bit leaves product, version and size as they were, so only the digest comparison
  // can refuse the job.
  other_digest.digest.bytes[0] ^= 1;
  auto done = wait_until_ended(engine().start(other_digest).task_id);
  EXPECT_EQ(done.error, DownloadTaskError::verification_failed);
  EXPECT_TRUE(file_requests().empty());

  // The bytes differ from the digest that the grant and the entity tag name:
  // the partial file goes, and a retry starts from the beginning.
  site.package("comp").wrong_bytes = true;
  done = wait_until_ended(engine().start(request_for("comp", package)).task_id);
  EXPECT_EQ(done.error, DownloadTaskError::verification_failed);
  EXPECT_FALSE(fs::exists(package_file("comp").string() + ".part"));
  EXPECT_FALSE(fs::exists(package_file("comp")));
  // Taking the failed job hands back its product id for a new start and removes it from the list,
  // hence the empty view that follows.
  EXPECT_EQ(engine().take_failed_for_retry(done.task_id), "comp");
  EXPECT_FALSE(engine().view(done.task_id));

  done = wait_until_ended(engine().start(request_for("comp", package)).task_id);
  EXPECT_EQ(done.state, DownloadState::completed);
  EXPECT_FALSE(file_requests().back().header("range"));
}

// A grant tied to an account can be renewed, so the same job carries on after the cut: one more
// authorisation, then a request for the remaining 600,000 bytes.
TEST_F(PackageDownloadsTest, ACutConnectionResumesWithASecondGrant) {
  const std::string package = padded(installer("Comp.vst3"), 1'000'000);
  offer("comp", package, /*account=*/true);
  site.package("comp").cut_after = 400'000;
  const auto done = wait_until_ended(engine().start(request_for("comp", package)).task_id);
  EXPECT_EQ(done.state, DownloadState::completed);
  EXPECT_EQ(authorize_requests(), 2u);
  const auto files = file_requests();
  ASSERT_EQ(files.size(), 2u);
  EXPECT_FALSE(files[0].header("range"));
  // Range offsets count from zero, so the length of the partial file, 400,000, is also the offset
  // of the first missing byte.
  EXPECT_EQ(files[1].header("range"), "bytes=400000-");
  EXPECT_EQ(read_text_file(package_file("comp")), package);
}

TEST_F(PackageDownloadsTest, ACutConnectionWithoutAccountGrantFailsAndResumesLater) {
  const std::string package = padded(installer("Comp.vst3"), 1'000'000);
  offer("comp", package);  // a grant open to everyone is not renewed
  site.package("comp").cut_after = 300'000;
  const auto failed = wait_until_ended(engine().start(request_for("comp", package)).task_id);
  EXPECT_EQ(failed.error, DownloadTaskError::network);
  // A network failure keeps the bytes received, unlike a failed verification, which deletes them.
  EXPECT_EQ(fs::file_size(package_file("comp").string() + ".part"), 300'000u);

  // The failed job runs again under its old id, and at once, as no worker is alive to wait for.
  EXPECT_EQ(engine().resume(failed.task_id)->state, DownloadState::downloading);
  EXPECT_EQ(wait_until_ended(failed.task_id).state, DownloadState::completed);
  EXPECT_EQ(file_requests().back().header("range"), "bytes=300000-");
}

TEST_F(PackageDownloadsTest, AnUnusableProductIdOrVersionMakesNoRequestAndNoPath) {
  const std::string package = installer("Comp.vst3");
  // Joined to the packages folder unchecked, the first id would lead to a folder beside it and the
  // last would add a level. The second differs from a usable id only in its capital letter.
  for (const std::string id : {"../escape", "Comp", "a/b"}) {
    const auto done = wait_until_ended(engine().start(request_for(id, package)).task_id);
    EXPECT_EQ(done.error, DownloadTaskError::not_authorized) << id;
  }
  EXPECT_EQ(authorize_requests(), 0u);
  EXPECT_FALSE(fs::exists(packages));
  EXPECT_FALSE(fs::exists(temp.path() / "escape"));
}

TEST_F(PackageDownloadsTest, AVerifiedPackageInPlaceIsInstalledWithoutDownloading) {
  const std::string package = installer("Comp.vst3");
  offer("comp", package);
  write_text_file(package_file("comp"), package);

  // A free product needs no request at all.
  auto done = wait_until_ended(engine().start(request_for("comp", package)).task_id);
  EXPECT_EQ(done.state, DownloadState::completed);
  EXPECT_TRUE(service.requests().empty());

  // A paid one asks for one grant first, and runs only on a matching grant.
  fs::remove_all(user_plugins / "Comp.vst3");
  auto paid = request_for("comp", package);
  paid.paid = true;
  done = wait_until_ended(engine().start(paid).task_id);
  EXPECT_EQ(done.state, DownloadState::completed);
  EXPECT_EQ(authorize_requests(), 1u);
  EXPECT_TRUE(file_requests().empty());

  fs::remove_all(user_plugins / "Comp.vst3");
  // One more newline changes both size and digest, so the grant no longer matches the request,
  // although the package on disk still does.
  offer("comp", package + "\n");  // the service now serves another build
  done = wait_until_ended(engine().start(paid).task_id);
  EXPECT_EQ(done.error, DownloadTaskError::verification_failed);
  EXPECT_FALSE(fs::exists(user_plugins / "Comp.vst3"));
  EXPECT_TRUE(file_requests().empty());
}

// The opener finds the package changed after it was verified.
class TamperingOpener final : public core::PackageOpener {
 public:
  std::expected<core::PackageOutcome, core::PlatformError> open_package(
      const fs::path& package, const core::Sha256Digest& expected) const override {
    // The stream is a temporary that closes at the end of this statement, so the added line is in
    // the file before the real opener reads it. `expected` is still the digest of the unchanged
    // package, which the file no longer has.
    std::ofstream(package, std::ios::app) << "echo tampered\n";
    return real_.open_package(package, expected);
  }

 private:
  core::LinuxPlatform real_;
};

TEST_F(PackageDownloadsTest, APackageChangedBeforeItRunsIsDeleted) {
  const std::string package = installer("Comp.vst3");
  offer("comp", package);
  PackageDownloadConfig config{
      .download_client =
          cloud::new_download_client(cloud::new_api_client(service.base_url()).value()).value(),
      .install_folders = {user_plugins},
      .packages_dir = packages,
      .package_opener = std::make_shared<TamperingOpener>()};
  PackageDownloads tampered(std::move(config));
  const auto task = tampered.start(request_for("comp", package));
  // Looking at the task is enough here: the only job began in start(), so no call is needed to
  // move a queue on.
  for (auto start = steady_clock::now(); steady_clock::now() - start < std::chrono::seconds(20);) {
    if (tampered.view(task.task_id)->state == DownloadState::failed) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(tampered.view(task.task_id)->error, DownloadTaskError::verification_failed);
  // A package that no longer matches its digest is deleted, while one whose installer merely
  // failed is kept.
  EXPECT_FALSE(fs::exists(package_file("comp")));
  EXPECT_FALSE(fs::exists(user_plugins / "Comp.vst3"));
}

// Windows installers ask for a restart with 3010, which a Linux process
// cannot exit with: the real opener's 0 is reported as 3010.
class RestartRequestingOpener final : public core::PackageOpener {
 public:
  std::expected<core::PackageOutcome, core::PlatformError> open_package(
      const fs::path& package, const core::Sha256Digest& expected) const override {
    auto outcome = real_.open_package(package, expected);
    // Only a clean exit is rewritten; platform errors and other outcomes pass through, so a broken
    // installer cannot look like a restart request.
    if (outcome && *outcome == core::PackageOutcome{core::PackageOutcome::Exited{0}}) {
      // Linux keeps the low eight bits of an exit status: a script ending with 3010 would be seen
      // to exit with 194.
      outcome->value = core::PackageOutcome::Exited{3010};
    }
    return outcome;
  }

 private:
  core::LinuxPlatform real_;
};

// The real opener has run the installer by the time the code is replaced, so the plug-in is in
// place and only the reading of 3010 is tested.
TEST_F(PackageDownloadsTest, ARestartRequestCountsAsSuccess) {
  const std::string package = installer("Comp.vst3");
  offer("comp", package);
  PackageDownloads downloads(config_with(std::make_shared<RestartRequestingOpener>()));
  const auto task = downloads.start(request_for("comp", package));
  EXPECT_EQ(wait_until_ended(downloads, task.task_id).state, DownloadState::completed);
}

}  // namespace
}  // namespace harventa::backend
