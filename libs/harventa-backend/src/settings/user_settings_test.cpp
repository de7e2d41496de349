/*
 * Runs UserSettings against real files in a temporary folder and compares both the settings in
 * memory and the exact text on disk. The start helper plays a launcher start, so calling it again
 * on the same path plays a restart. The tests go from defaults and restarts through hand-edited,
 * unreadable and out-of-range files to writes that fail, for which they fill a small file system.
 * Where nothing may be written, they check that the file is still missing or unchanged.
 */
#include "settings/user_settings.hpp"

#include <gtest/gtest.h>

#include "harventa/testing/files.hpp"
#include "harventa/testing/small_file_system.hpp"
#include "settings/settings_file.hpp"

namespace harventa::backend {
namespace {

using core::ChannelPreference;
using core::ReduceMotion;
using core::SettingsPatch;
using test_support::read_text_file;
using test_support::write_text_file;

// The normal form of the default settings: the three kept keys carry values, the other five are
// null, and there is no line break at the end. It is compared as exact text, so a new default for
// a kept setting or a new key must be entered here too.
const std::string kDefaultFile =
    "{\n  \"channel\": \"stable\",\n  \"autostart\": null,\n  \"notifications\": null,\n"
    "  \"auto_download_updates\": null,\n  \"bandwidth_limit_kbps\": 0,\n"
    "  \"plugin_folder\": null,\n  \"language\": null,\n  \"reduce_motion\": \"system\"\n}";

// What the launcher does at start.
UserSettings start(const std::filesystem::path& file) {
  UserSettings settings("/data/downloads", file);
  // The answer is dropped: a file that gives nothing leaves the defaults, which the callers see
  // through current().
  settings.load_file();
  return settings;
}

TEST(UserSettings, StartFromTheDefaultsWithoutAFile) {
  test_support::TempFolder folder;
  const auto file = folder.path() / "settings.json";
  UserSettings settings = start(file);
  EXPECT_EQ(settings.current(), (core::Settings{.channel = ChannelPreference::stable,
                                                .autostart = false,
                                                .notifications = true,
                                                .auto_download_updates = false,
                                                .bandwidth_limit_kbps = 0,
                                                .download_dir = "/data/downloads",
                                                .plugin_folder = core::PluginFolder::system,
                                                .language = core::UiLanguage::it,
                                                .reduce_motion = ReduceMotion::system}));
  // load_file returns before its save when there is nothing to read, so a start alone creates no
  // file.
  EXPECT_FALSE(std::filesystem::exists(file));

  // An empty patch still writes the file.
  ASSERT_TRUE(settings.update({}));
  EXPECT_EQ(read_text_file(file), kDefaultFile);
}

TEST(UserSettings, KeepOnlyChannelBandwidthAndMotionAcrossARestart) {
  test_support::TempFolder folder;
  const auto file = folder.path() / "settings.json";
  UserSettings first = start(file);
  // Mixes three settings that the file keeps with two that it does not, autostart and the plug-in
  // folder, each set to something other than its default. Only then can the restart below tell a
  // kept value from a default.
  auto updated = first.update({.channel = ChannelPreference::beta,
                               .autostart = true,
                               .bandwidth_limit_kbps = 500u,
                               .plugin_folder = core::PluginFolder::user,
                               .reduce_motion = ReduceMotion::on});
  ASSERT_TRUE(updated);
  // For the present run the settings that are not kept apply as well.
  EXPECT_TRUE(updated->autostart);
  EXPECT_EQ(updated->plugin_folder, core::PluginFolder::user);

  // A new object begins with the defaults and learns only what the file holds.
  core::Settings restarted = start(file).current();
  EXPECT_EQ(restarted.channel, ChannelPreference::beta);
  EXPECT_EQ(restarted.bandwidth_limit_kbps, 500u);
  EXPECT_EQ(restarted.reduce_motion, ReduceMotion::on);
  EXPECT_FALSE(restarted.autostart);
  EXPECT_EQ(restarted.plugin_folder, core::PluginFolder::system);
}

TEST(UserSettings, AFileEditedByHandIsNormalisedAtStart) {
  test_support::TempFolder folder;
  const auto file = folder.path() / "settings.json";
  write_text_file(file, R"({"theme":"dark","autostart":true,"plugin_folder":"user"})");
  core::Settings started = start(file).current();
  // Applied for this run, written back as null.
  EXPECT_TRUE(started.autostart);
  EXPECT_EQ(started.plugin_folder, core::PluginFolder::user);
  // The theme key is gone, the two applied settings are null, and the channel, limit and motion
  // preference appear with their defaults, so the text equals that of untouched settings.
  EXPECT_EQ(read_text_file(file), kDefaultFile);
}

TEST(UserSettings, AnUnreadableFileLeavesTheDefaultsAndTheFileAlone) {
  test_support::TempFolder folder;
  const auto file = folder.path() / "settings.json";
  // The texts fail for different reasons: an unknown channel name, a negative limit, a document
  // cut short, and leading bytes that cannot begin JSON. None of them yields a patch, so load_file
  // never reaches its save.
  for (const std::string text : {R"({"channel":"Stable"})", R"({"bandwidth_limit_kbps":-1})",
                                 "{\n  \"channel\": \"be", "\xff\xfe{}"}) {
    write_text_file(file, text);
    EXPECT_EQ(start(file).current().channel, ChannelPreference::stable) << text;
    // Writing the defaults back here would wipe out the user's whole file over one wrong value.
    EXPECT_EQ(read_text_file(file), text);
  }
}

TEST(UserSettings, ATooHighBandwidthRefusesTheWholePatch) {
  test_support::TempFolder folder;
  const auto file = folder.path() / "settings.json";
  UserSettings settings = start(file);
  const core::Settings before = settings.current();

  // The limit is one above the maximum and the other fields are valid, so a change in any of them
  // would mean a patch applied in part. load_file differs here: it keeps the settings before the
  // limit.
  auto refused = settings.update({.channel = ChannelPreference::beta,
                                  .autostart = true,
                                  .bandwidth_limit_kbps = 10'000'001u,
                                  .reduce_motion = ReduceMotion::on});
  ASSERT_FALSE(refused);
  EXPECT_EQ(
      refused.error(),
      (core::IpcError{.code = core::IpcErrorCode::invalid_input,
                      .retryable = false,
                      .issues = {{.code = "invalid_value", .pointer = "/bandwidth_limit_kbps"}}}));
  EXPECT_EQ(settings.current(), before);
  // patched refuses before save is called, and the start had no file to write back.
  EXPECT_FALSE(std::filesystem::exists(file));

  // The maximum itself must be accepted.
  auto highest = settings.update({.bandwidth_limit_kbps = 10'000'000u});
  ASSERT_TRUE(highest);
  EXPECT_EQ(highest->bandwidth_limit_kbps, 10'000'000u);
}

// A file whose limit is too high gives the settings before the limit and
// keeps the defaults of the others; the start leaves it as it is. A file
// that applies is written back in its normal form.
TEST(UserSettings, AFileAppliesUpToATooHighBandwidth) {
  test_support::TempFolder folder;
  const auto file = folder.path() / "settings.json";
  // An object without a file gives the plain defaults, so each expectation below states only what
  // its text changes.
  const core::Settings defaults = UserSettings("/data/downloads", std::nullopt).current();
  // All four settings before the limit get a value other than their default, so one that load_file
  // forgot to carry over would show.
  core::Settings before_limit = defaults;
  before_limit.channel = ChannelPreference::beta;
  before_limit.autostart = true;
  before_limit.notifications = false;
  before_limit.auto_download_updates = true;
  core::Settings beta = defaults;
  beta.channel = ChannelPreference::beta;
  core::Settings limited = defaults;
  limited.bandwidth_limit_kbps = 10'000'000;
  limited.reduce_motion = ReduceMotion::on;
  // Nested deeper than the reader takes for a setting.
  const std::string deep_extra = std::string(64, '[') + std::string(64, ']');

  struct Case {
    std::string text;
    core::Settings settings;
    // The limit in the patch that load_file answers, not the one in the settings: after a refused
    // limit it is absent, while the settings hold the default 0.
    std::optional<std::uint32_t> engine_limit;
    bool rewritten;
  };
  // In the first case 10000001 is one too high, so the plug-in folder and the motion preference
  // stay at their defaults. The second puts the limit ahead of the channel, which still applies,
  // because the order that counts is that of the settings, not that of the text. The third is
  // exactly at the maximum and applies in full, with its deep theme value skipped.
  const Case cases[] = {
      {R"({"channel":"beta","autostart":true,"notifications":false,"auto_download_updates":true,)"
       R"("bandwidth_limit_kbps":10000001,"plugin_folder":"user","reduce_motion":"on"})",
       before_limit, std::nullopt, false},
      {R"({"bandwidth_limit_kbps":4294967295,"channel":"beta"})", beta, std::nullopt, false},
      {R"({"theme":)" + deep_extra + R"(,"bandwidth_limit_kbps":10000000,"reduce_motion":"on"})",
       limited, 10'000'000u, true},
  };
  for (const Case& c : cases) {
    write_text_file(file, c.text);
    // Built afresh for each case, so nothing carries over, and without start, which would drop the
    // answer checked below.
    UserSettings settings("/data/downloads", file);
    const auto applied = settings.load_file();
    EXPECT_EQ(settings.current(), c.settings) << c.text;
    ASSERT_TRUE(applied) << c.text;
    EXPECT_EQ(applied->bandwidth_limit_kbps, c.engine_limit) << c.text;
    // A write back is visible as a changed text because the case that expects one is not in normal
    // form: its theme key alone would disappear.
    EXPECT_EQ(read_text_file(file) != c.text, c.rewritten) << c.text;
  }
}

TEST(UserSettings, ReplaceTheFileInsteadOfWritingIntoIt) {
  test_support::TempFolder folder;
  const auto file = folder.path() / "settings.json";
  const auto other_name = folder.path() / "other-name";
  write_text_file(file, kDefaultFile);
  // Both names now lead to the same stored content. Replacing settings.json gives that name new
  // content and leaves the old content under the other name.
  std::filesystem::create_hard_link(file, other_name);

  // The start already writes the file back, with the same text, so the update below is the second
  // replacement.
  UserSettings settings = start(file);
  ASSERT_TRUE(settings.update({.channel = ChannelPreference::beta}));
  // A write in place would show through the second name of the old file.
  EXPECT_EQ(read_text_file(other_name), kDefaultFile);
  EXPECT_EQ(parse_settings_file(read_text_file(file).value())->channel, ChannelPreference::beta);
  // The two entries are settings.json and other-name; a leftover from either write would make
  // three.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()),
                          std::filesystem::directory_iterator()),
            2)
      << "no temporary file is left behind";
}

// A change is applied only once the file holds it: a failed write is
// reported and changes nothing, in memory or on disk.
TEST(UserSettings, AChangeThatCannotBeSavedIsRefusedAndChangesNothing) {
  test_support::TempFolder folder;
  // Its folder is a file, so no folder can be made for it.
  write_text_file(folder.path() / "not-a-folder", "");
  // A regular file in the place of a folder makes the write fail whatever rights the test runs
  // with, which removing write permission would not do for a superuser.
  UserSettings nowhere("/d", folder.path() / "not-a-folder" / "settings.json");
  EXPECT_EQ(nowhere.update({.channel = ChannelPreference::beta}),
            std::unexpected(core::ipc_error(core::IpcErrorCode::internal)));
  // update assigns the new settings only after a successful save, so the default channel is still
  // there.
  EXPECT_EQ(nowhere.current().channel, ChannelPreference::stable);

  // An answer means that the body could not run on such a file system, and its text becomes the
  // reason for the skip. The checks above have run by then.
  const auto skipped = test_support::run_on_small_file_system(folder.path(), [&] {
    const auto file = folder.path() / "settings.json";
    UserSettings settings = start(file);
    // Saved while there is still room, so the failing update has an existing file that it could
    // damage.
    ASSERT_TRUE(settings.update({.bandwidth_limit_kbps = 8000u}));
    test_support::fill_file_system(folder.path());
    const core::Settings before = settings.current();
    // Read after the file system is full, so the comparison below covers the failing update alone.
    const std::optional<std::string> saved = read_text_file(file);

    EXPECT_EQ(settings.update({.channel = ChannelPreference::beta}),
              std::unexpected(core::ipc_error(core::IpcErrorCode::internal)));
    EXPECT_EQ(settings.current(), before);
    EXPECT_EQ(read_text_file(file), saved);
    // A restart gives equal settings because the only change, the limit of 8000, is one that the
    // file keeps. It does not depend on the start's own write back, whose failure load_file
    // ignores.
    EXPECT_EQ(start(file).current(), before);
  });
  if (skipped) GTEST_SKIP() << "no full file system to write to: " << *skipped;
}

// A file that cannot be normalised at start still holds the settings it gives.
TEST(UserSettings, AFileThatCannotBeWrittenBackStillAppliesAtStart) {
  test_support::TempFolder folder;
  const auto file = folder.path() / "settings.json";
  // Not in normal form: a write back that worked would add the other seven keys, so finding this
  // same text at the end shows that none took place.
  const std::string by_hand = R"({"channel":"beta"})";
  const auto skipped = test_support::run_on_small_file_system(folder.path(), [&] {
    write_text_file(file, by_hand);
    test_support::fill_file_system(folder.path());
    // The channel applies because load_file takes over the settings before it tries to save them.
    EXPECT_EQ(start(file).current().channel, ChannelPreference::beta);
    EXPECT_EQ(read_text_file(file), by_hand);
  });
  if (skipped) GTEST_SKIP() << "no full file system to write to: " << *skipped;
}

TEST(UserSettings, WithoutAFileOnlyMemoryChanges) {
  UserSettings settings("/d", std::nullopt);
  // No patch is the normal answer without a file, not an error.
  EXPECT_FALSE(settings.load_file());
  // save reports success when there is no path, so update goes on to change memory.
  ASSERT_TRUE(settings.update({.channel = ChannelPreference::beta}));
  EXPECT_EQ(settings.current().channel, ChannelPreference::beta);
}

}  // namespace
}  // namespace harventa::backend
