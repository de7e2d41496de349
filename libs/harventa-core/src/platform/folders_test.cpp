/*
 * Checks which install folders and application data folder come out of given HOME and
 * XDG_DATA_HOME values, and what asking for them does to the disk. The tests set these variables
 * through ScopedEnv, mostly to paths inside a temporary folder, so the expected results can be
 * built from that folder's path. For the data folder the order of calls matters:
 * application_data_folder() finds or creates it, and only tidy_application_data_folder() may then
 * change the mode or remove files of a folder that was already there.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <harventa/testing/processes.hpp>

#include "harventa/core/platform/application_data_folder.hpp"
#include "harventa/core/platform/install_folders.hpp"
#include "testing/platform_test_support.hpp"

namespace harventa::core {
namespace {

using harventa::test_support::ended_process_id;
using harventa::test_support::temporary_name;
using test_support::ScopedEnv;
using test_support::TempFolder;

// The mask drops the file type bits, so a folder whose st_mode is 040700 compares equal to 0700. A
// failed stat fails the test without ending it, and the zeroed struct then gives mode 0.
mode_t mode_of(const std::filesystem::path& path) {
  struct stat info {};
  EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

TEST(InstallFolders, AreTheUsersThenTheMachineWideFolderNeitherMadeNorChecked) {
  TempFolder temp;
  // HOME names a folder that does not exist, so the last expectation can tell that the lookup
  // created nothing.
  const ScopedEnv home("HOME", (temp.path() / "nobody-home").string());
  const auto folders = default_install_folders();
  ASSERT_TRUE(folders.has_value()) << describe_platform_error(folders.error());
  EXPECT_EQ((*folders)[0], (InstallFolder{temp.path() / "nobody-home" / ".vst3", false}));
  EXPECT_EQ((*folders)[1], (InstallFolder{"/usr/lib/vst3", true}));
  EXPECT_FALSE(std::filesystem::exists(temp.path() / "nobody-home"));
}

TEST(InstallFolders, FallBackToThePasswordDatabaseWithoutHome) {
  // The answer now depends on the account that runs the test, so only the last component and the
  // absolute form are checked.
  const ScopedEnv home("HOME", std::nullopt);
  const auto folders = default_install_folders();
  ASSERT_TRUE(folders.has_value()) << describe_platform_error(folders.error());
  EXPECT_EQ((*folders)[0].path.filename(), ".vst3");
  EXPECT_TRUE((*folders)[0].path.is_absolute());
}

TEST(ApplicationDataFolder, UsesXdgDataHomeAndCreatesItPrivate) {
  TempFolder temp;
  const ScopedEnv data_home("XDG_DATA_HOME", (temp.path() / "data").string());
  const auto folder = application_data_folder();
  ASSERT_TRUE(folder.has_value()) << describe_platform_error(folder.error());
  EXPECT_EQ(*folder, temp.path() / "data" / "com.harventa.desktop");
  EXPECT_EQ(mode_of(*folder), 0700u);
  // The missing parent is created along the way and has to be as private as the folder itself.
  EXPECT_EQ(mode_of(temp.path() / "data"), 0700u);
  EXPECT_EQ(application_data_folder(), folder);  // an existing folder is fine
}

TEST(ApplicationDataFolder, IsMadePrivateOnceHeldAndKeepsItsContent) {
  TempFolder temp;
  const auto folder = temp.path() / "data" / "com.harventa.desktop";
  test_support::write_text_file(folder / "account.bin", "kept");
  // These bits add up to 0755, which differs from the 0700 expected after tidying.
  std::filesystem::permissions(
      folder, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                  std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                  std::filesystem::perms::others_exec);
  const ScopedEnv data_home("XDG_DATA_HOME", (temp.path() / "data").string());
  ASSERT_EQ(application_data_folder(), folder);
  EXPECT_EQ(mode_of(folder), 0755u) << "changed before it is held";
  ASSERT_TRUE(tidy_application_data_folder(folder).has_value());
  EXPECT_EQ(mode_of(folder), 0700u);
  EXPECT_EQ(test_support::read_text_file(folder / "account.bin"), "kept");
}

TEST(ApplicationDataFolder, OnceHeldLosesTheTemporaryFilesOfCrashedWrites) {
  TempFolder temp;
  const ScopedEnv data_home("XDG_DATA_HOME", temp.path().string());
  const auto folder = temp.path() / "com.harventa.desktop";
  // The two temporary names differ in the process they carry: one has ended, the other is the
  // parent of this test, which is still running. That decides which file may go, since a live
  // process could still be writing its own.
  const auto crashed = folder / temporary_name("account.bin", ended_process_id());
  const auto running = folder / temporary_name("installation-id", ::getppid());
  for (const auto& file : {crashed, running, folder / "account.bin"}) {
    test_support::write_text_file(file, "x");
  }
  ASSERT_EQ(application_data_folder(), folder);
  EXPECT_TRUE(std::filesystem::exists(crashed)) << "removed before the folder is held";
  ASSERT_TRUE(tidy_application_data_folder(folder).has_value());
  EXPECT_FALSE(std::filesystem::exists(crashed));
  EXPECT_TRUE(std::filesystem::exists(running));
  EXPECT_TRUE(std::filesystem::exists(folder / "account.bin"));
}

// An unset, a relative and an empty value all lead to the same folder under HOME.
TEST(ApplicationDataFolder, FallsBackToLocalShareForAnUnsetOrRelativeXdgDataHome) {
  for (const std::optional<std::string>& setting :
       {std::optional<std::string>(), std::optional<std::string>("relative/data"),
        std::optional<std::string>("")}) {
    // A new folder in each pass means that the directory found at the end was made by that pass.
    TempFolder temp;
    const ScopedEnv home("HOME", temp.path().string());
    const ScopedEnv data_home("XDG_DATA_HOME", setting);
    const auto folder = application_data_folder();
    ASSERT_TRUE(folder.has_value()) << describe_platform_error(folder.error());
    EXPECT_EQ(*folder, temp.path() / ".local" / "share" / "com.harventa.desktop");
    EXPECT_TRUE(std::filesystem::is_directory(*folder));
  }
}

// A regular file stands where the parent folder should be, so the error names that parent and not
// the full application folder.
TEST(ApplicationDataFolder, ReportsAFileInTheWay) {
  TempFolder temp;
  test_support::write_text_file(temp.path() / "data", "not a folder");
  const ScopedEnv data_home("XDG_DATA_HOME", (temp.path() / "data").string());
  const auto folder = application_data_folder();
  ASSERT_FALSE(folder.has_value());
  EXPECT_EQ(
      describe_platform_error(folder.error()),
      "application data folder failed: " + (temp.path() / "data").string() + ": Not a directory");
}

}  // namespace
}  // namespace harventa::core
