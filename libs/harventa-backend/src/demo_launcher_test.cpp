/*
 * Drives the launcher through its public operations, over simulated downloads or a scripted
 * package engine, and checks how its configuration shapes it. The construction tests cover the
 * page clock, the choice of engine and the products installed at the start. The installs and
 * settings tests use files in a temporary folder and often build a second launcher on the same
 * path to stand for a restart. Time moves only when a test sets the manual clock, apart from the
 * system time shown with a catalog handle.
 */
#include <gtest/gtest.h>

#include <functional>

#include "harventa/testing/files.hpp"
#include "testing/backend_fixture.hpp"

namespace harventa::backend {
namespace {

using core::IpcErrorCode;
using harventa::test_support::read_text_file;
using harventa::test_support::TempFolder;
using harventa::test_support::write_text_file;
using test_support::refusal;
using test_support::refused;

// Keeps the order of the page, so callers compare order as well as content. The answer is read
// without a check, so use it only where the library is not refused.
std::vector<std::string> library_ids(LauncherBackend& backend) {
  auto page = backend.get_library();
  std::vector<std::string> ids;
  for (const auto& item : page->items) ids.push_back(item.card.product_id);
  return ids;
}

TEST(DemoConfig, DefaultsToTheDemoAccountWithoutCloudPieces) {
  DemoConfig config = build_demo_config(test_support::windows_x64(), "/data/downloads",
                                        std::make_unique<test_support::ManualClock>());
  EXPECT_EQ(config.installation_id, "demo-installation");
  EXPECT_EQ(config.account_mode, AccountMode::demo);
  EXPECT_EQ(config.download_dir, "/data/downloads");
  // Joining the optional parts with || makes a single one that is set fail the check.
  EXPECT_FALSE(config.catalog || config.account || config.media_base_url || config.settings_path ||
               config.installs_path);
}

TEST(Construction, DemoInstantIsFixedWithoutACatalogHandleAndTheSystemTimeWithOne) {
  EXPECT_EQ(test_support::simulated_backend()->get_dev_state().demo_clock, "2026-10-23T12:00:00Z");

  // The page time has whole seconds, so it is bracketed by two readings of the same clock. The
  // bounds are inclusive because all three often fall in the same second.
  auto before = static_cast<std::int64_t>(core::now_unix_seconds());
  auto clock = test_support::simulated_backend({.catalog = test_support::live_catalog({})})
                   ->get_dev_state()
                   .demo_clock;
  auto after = static_cast<std::int64_t>(core::now_unix_seconds());
  auto shown = core::parse_rfc3339_utc(clock);
  ASSERT_TRUE(shown) << clock;
  EXPECT_GE(shown->unix_seconds, before);
  EXPECT_LE(shown->unix_seconds, after);
}

// Reports exit code 0 for any package without starting a process, so the package configuration is
// complete but nothing can be installed by it.
struct RunNothing final : core::PackageOpener {
  std::expected<core::PackageOutcome, core::PlatformError> open_package(
      const std::filesystem::path&, const core::Sha256Digest&) const override {
    return core::PackageOutcome{core::PackageOutcome::Exited{0}};
  }
};

TEST(Construction, PackageDownloadConfigurationSelectsRealPackages) {
  TempFolder folder;
  DemoConfig config = build_demo_config(test_support::windows_x64(), "/data/downloads",
                                        std::make_unique<test_support::ManualClock>());
  // Filling in package_downloads is what selects the real package engine. The client points at a
  // local port, and the test reads only the task returned at the start, so no transfer has to
  // succeed.
  config.package_downloads = PackageDownloadConfig{
      .download_client =
          cloud::new_download_client(cloud::new_api_client("http://127.0.0.1:9").value()).value(),
      .install_folders = {folder.path() / "vst3"},
      .packages_dir = folder.path() / "packages",
      .package_opener = std::make_shared<RunNothing>()};
  auto backend = build_demo_launcher(std::move(config));
  ASSERT_TRUE(backend->sign_in());
  auto task = backend->start_download("demo-aurora-gate");
  ASSERT_TRUE(task) << "every paid product is the test device's";
  EXPECT_EQ(task->task_id, "pkg-1");
  EXPECT_FALSE(task->simulated);
}

TEST(Construction, OnlyTheDemoAccountStartsWithTheDataSetsInstalledProducts) {
  auto demo = test_support::simulated_backend();
  EXPECT_EQ(library_ids(*demo.launcher),
            (std::vector<std::string>{"demo-brina-delay", "demo-cometa-synth", "demo-coro-antico",
                                      "demo-nimbus-reverb", "demo-velluto-comp"}));
  // Nobody has signed in yet: installed products are listed all the same, with their entitlement
  // shown as signed out.
  EXPECT_EQ(demo->get_library()->items[0].entitlement, core::EntitlementState::signed_out);

  // In cloud mode the constructor hands the registry an empty set in place of the data set's
  // installed versions.
  auto cloud = test_support::simulated_backend(
      {.mode = AccountMode::cloud, .account = std::make_shared<test_support::ScriptedAccount>()});
  EXPECT_TRUE(library_ids(*cloud.launcher).empty());
}

TEST(BackendInstallsFile, FirstUpdateWritesAnEmptyFile) {
  TempFolder folder;
  auto path = folder.path() / "installs.json";
  auto backend = test_support::backend_with_packages(
      {.mode = AccountMode::cloud,
       .account = std::make_shared<test_support::ScriptedAccount>(),
       .installs_path = path});
  // Building the launcher must not touch the file; the first operation afterwards creates it, even
  // with no installs to record.
  EXPECT_FALSE(std::filesystem::exists(path));
  ASSERT_TRUE(backend->get_home());
  EXPECT_EQ(read_text_file(path), "{}");
}

TEST(BackendInstallsFile, EntriesWithStrictVersionsAreInstalledByPackagesAndStayInstalled) {
  TempFolder folder;
  auto path = folder.path() / "installs.json";
  // Only "2.0.1" has all three version parts. The entries "3.4" and "1.0" are passed over, so
  // demo-faro-eq counts as not installed, and demo-velluto-comp falls back to the data set's
  // install, which can be removed. A package install cannot be removed here, hence not_allowed for
  // demo-brina-delay.
  write_text_file(
      path, R"({"demo-brina-delay": "2.0.1", "demo-faro-eq": "3.4", "demo-velluto-comp": "1.0"})");
  auto backend = test_support::backend_with_packages({.installs_path = path});
  EXPECT_EQ(backend->get_product_actions("demo-brina-delay")->installed_version, "2.0.1");
  EXPECT_EQ(refusal(backend->uninstall_product("demo-brina-delay")),
            refused(IpcErrorCode::not_allowed));
  EXPECT_EQ(refusal(backend->uninstall_product("demo-faro-eq")), refused(IpcErrorCode::not_found));
  EXPECT_TRUE(backend->uninstall_product("demo-velluto-comp"))
      << "the data set's installed version, not a package install";
}

TEST(BackendInstallsFile, CompletedPackagesAreWrittenInIdOrder) {
  TempFolder folder;
  auto path = folder.path() / "installs.json";
  auto backend = test_support::backend_with_packages({.installs_path = path});
  // Given in reverse id order, so the sorted file below cannot come from simply keeping the order
  // of completion.
  backend.engine->completions = {{"demo-gelo-limiter", core::parse_strict_semver("1.0.0").value()},
                                 {"demo-aurora-gate", core::parse_strict_semver("1.0.0").value()}};
  backend->list_downloads();
  EXPECT_EQ(read_text_file(path),
            "{\n  \"demo-aurora-gate\": \"1.0.0\",\n  \"demo-gelo-limiter\": \"1.0.0\"\n}");

  // A second launcher on the same path must learn the version from the file, as its own engine has
  // completed nothing.
  auto restarted = test_support::backend_with_packages({.installs_path = path});
  EXPECT_EQ(restarted->get_product_actions("demo-gelo-limiter")->installed_version, "1.0.0");
}

// Whatever happens to the file while the launcher runs, the next command
// writes it again.
TEST(BackendInstallsFile, AFileDamagedOrRemovedWhileRunningIsWrittenAgain) {
  TempFolder folder;
  auto path = folder.path() / "installs.json";
  auto backend = test_support::backend_with_packages({.installs_path = path});
  backend.engine->completions = {{"demo-gelo-limiter", core::parse_strict_semver("1.0.0").value()}};
  backend->list_downloads();
  const std::string saved = read_text_file(path).value();

  // Keeps the length and sets an older time, so a check for a changed size or a newer time would
  // miss this damage. The time is read before the write, which would otherwise replace it.
  const auto same_size_older = [&] {
    const auto modified = std::filesystem::last_write_time(path);
    write_text_file(path, std::string(saved.size(), ' '));
    std::filesystem::last_write_time(path, modified - std::chrono::hours(1));
  };
  const std::pair<const char*, std::function<void()>> damages[] = {
      {"removed", [&] { std::filesystem::remove(path); }},
      {"cut short", [&] { write_text_file(path, saved.substr(0, 5)); }},
      {"overwritten with as many bytes and an older time", same_size_older},
  };
  // Each round starts from the file the previous round restored, so `saved` remains the right
  // content for all of them.
  for (const auto& [name, damage] : damages) {
    damage();
    backend->list_downloads();
    EXPECT_EQ(read_text_file(path), saved) << name;
  }
}

TEST(BackendInstallsFile, IsNeverWrittenBySimulatedDownloads) {
  TempFolder folder;
  auto path = folder.path() / "installs.json";
  auto backend = test_support::simulated_backend({.installs_path = path});
  ASSERT_TRUE(backend->sign_in());
  ASSERT_TRUE(backend->start_download("demo-faro-eq"));
  // Sixty seconds on the manual clock are enough for the simulated download to finish at the next
  // call. The install then shows in the product's actions, yet the configured file is still not
  // created.
  backend.clock->now = 60'000;
  EXPECT_EQ(backend->list_downloads().at(0).state, core::DownloadState::completed);
  EXPECT_EQ(backend->get_product_actions("demo-faro-eq")->installed_version, "3.4.0");
  EXPECT_FALSE(std::filesystem::exists(path));
}

// A missing or broken settings file is left alone; the settings are those of
// a launcher without a settings file.
TEST(Settings, StartAtTheirDefaults) {
  TempFolder folder;
  auto path = folder.path() / "settings.json";
  const core::Settings defaults = test_support::simulated_backend()->get_settings();
  EXPECT_EQ(defaults.download_dir, "/data/downloads");
  // The case that writes no file has to come first, since the others leave one behind. The second
  // is valid JSON with a channel spelling that is not accepted, and the third has text after the
  // object. Reading the file back shows that it was neither created nor repaired.
  for (std::string_view broken : {"", "{\"channel\": \"Stable\"}", "{} x"}) {
    if (!broken.empty()) write_text_file(path, broken);
    auto backend = test_support::simulated_backend({.settings_path = path});
    EXPECT_EQ(backend->get_settings(), defaults) << broken;
    EXPECT_EQ(read_text_file(path),
              broken.empty() ? std::nullopt : std::optional(std::string(broken)));
  }
}

// Measures the bandwidth limit as the queue applies it, from the task returned at the start.
// Cancelling lets a later call start the same product again; the speed is still that of the start,
// as `task` is its own copy.
std::uint64_t download_speed(test_support::TestBackend& backend) {
  if (std::holds_alternative<core::SessionSignedOut>(backend->get_session())) backend->sign_in();
  auto task = backend->start_download("demo-faro-eq");
  backend->cancel_download(task->task_id);
  return task->speed_bytes_per_second;
}

TEST(Settings, ChannelBandwidthAndMotionSurviveARestartAndReachTheQueue) {
  TempFolder folder;
  auto path = folder.path() / "settings.json";
  {
    // The block ends this launcher before the next one reads the file, as a restart would.
    auto backend = test_support::simulated_backend({.settings_path = path});
    auto settings = backend->update_settings({.channel = core::ChannelPreference::beta,
                                              .autostart = true,
                                              .bandwidth_limit_kbps = 500,
                                              .reduce_motion = core::ReduceMotion::on});
    ASSERT_TRUE(settings);
    EXPECT_TRUE(settings->autostart);
    // The limit is in kilobits and the speed in bytes: 500 * 1000 / 8 = 62,500.
    EXPECT_EQ(download_speed(backend), 62'500u);
    // One above the largest accepted limit. The refusal must leave the earlier 500 in force, which
    // the speed check after it confirms.
    EXPECT_EQ(
        refusal(backend->update_settings({.bandwidth_limit_kbps = 10'000'001})),
        (core::IpcError{
            IpcErrorCode::invalid_input, false, {{"invalid_value", "/bandwidth_limit_kbps", {}}}}));
    EXPECT_EQ(download_speed(backend), 62'500u);
    ASSERT_TRUE(backend->update_settings({.bandwidth_limit_kbps = 10'000'000}));
  }
  auto restarted = test_support::simulated_backend({.settings_path = path});
  core::Settings settings = restarted->get_settings();
  EXPECT_EQ(settings.channel, core::ChannelPreference::beta);
  EXPECT_EQ(settings.bandwidth_limit_kbps, 10'000'000u);
  EXPECT_EQ(settings.reduce_motion, core::ReduceMotion::on);
  // Unlike the other three settings, autostart is not carried over: it was true in the first
  // launcher and is false after the restart.
  EXPECT_FALSE(settings.autostart);
  EXPECT_EQ(download_speed(restarted), 1'250'000'000u);
  // Zero removes the limit instead of stopping downloads, so the speed returns to the simulation's
  // own 40 * 1024 * 1024 bytes per second.
  restarted->update_settings({.bandwidth_limit_kbps = 0});
  EXPECT_EQ(download_speed(restarted), 41'943'040u);
}

TEST(Settings, AChangeThatCannotBeSavedIsRefusedAndReachesNothing) {
  TempFolder folder;
  // A plain file stands where the settings path needs a folder, so saving must fail on any
  // platform.
  write_text_file(folder.path() / "not-a-folder", "");
  auto backend = test_support::simulated_backend(
      {.settings_path = folder.path() / "not-a-folder" / "settings.json"});
  const core::Settings before = backend->get_settings();
  EXPECT_EQ(refusal(backend->update_settings(
                {.channel = core::ChannelPreference::beta, .bandwidth_limit_kbps = 500})),
            refused(IpcErrorCode::internal));
  EXPECT_EQ(backend->get_settings(), before);
  // A limit applied before the failed save would show here as 62,500.
  EXPECT_EQ(download_speed(backend), 41'943'040u);
}

}  // namespace
}  // namespace harventa::backend
