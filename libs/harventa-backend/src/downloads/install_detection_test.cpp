/*
 * Builds small plug-in folders in a temporary place, scans them before and after changes, and
 * compares the reported entries. The tests fix which names match, that links and empty folders do
 * not count, that a new time alone is a change, and where the depth and file limits lie. Missing
 * folders must behave like empty ones.
 */
#include "downloads/install_detection.hpp"

#include <gtest/gtest.h>

#include <harventa/testing/files.hpp>

namespace harventa::backend {
namespace {

using harventa::test_support::TempFolder;
using harventa::test_support::write_text_file;
namespace fs = std::filesystem;

class InstallDetection : public testing::Test {
 protected:
  FolderSnapshot scan() const { return scan_plugin_folders(folders, "vst3"); }

  // Must stay the first member: the paths below are built from it, and members are initialized in
  // the order of their declaration.
  TempFolder temp;
  const fs::path user = temp.path() / "user";
  const fs::path machine = temp.path() / "machine";  // missing until a test makes it
  const std::vector<fs::path> folders{user, machine};
};

TEST_F(InstallDetection, ReportsNewAndChangedEntriesThatHoldFiles) {
  write_text_file(user / "Kept.vst3" / "Contents" / "kept.so", "kept");
  write_text_file(user / "Rewritten.vst3" / "Contents" / "comp.so", "v1");
  write_text_file(user / "Removed.vst3" / "Contents" / "old.so", "old");
  const FolderSnapshot before = scan();
  EXPECT_EQ(before.size(), 3u);
  // Two scans with nothing written between them must agree, or every later comparison would be
  // meaningless.
  EXPECT_TRUE(changed_entries(before, scan()).empty());

  write_text_file(user / "New.vst3" / "Contents" / "x86_64-linux" / "new.so", "new plug-in");
  // The content grows from 2 to 9 bytes, so the size shows the change even if both writes carry
  // the same file time.
  write_text_file(user / "Rewritten.vst3" / "Contents" / "comp.so", "version 2");
  fs::remove_all(user / "Removed.vst3");
  fs::create_directories(user / "Empty.vst3" / "Contents");  // no file: nothing installed
  write_text_file(user / "Single.VST3", "one file");         // the extension in capitals
  write_text_file(user / "notavst3" / "file", "no dot before the extension");
  write_text_file(user / ".vst3" / "file", "a hidden name has no extension");
  write_text_file(user / "Other.clap" / "file", "another format");
  fs::create_directory_symlink(user / "New.vst3", user / "Linked.vst3");
  write_text_file(machine / "Machine.vst3" / "Contents" / "m.so", "machine-wide");

  const FolderSnapshot after = scan();
  // The link's target holds a file, yet the link's fingerprint stays empty, which also keeps it
  // out of the changes.
  EXPECT_EQ(after.at(user / "Linked.vst3"), Fingerprint{});  // links are not followed
  EXPECT_EQ(after.at(user / "Single.VST3").file_count, 1u);
  EXPECT_FALSE(after.contains(user / "notavst3"));
  EXPECT_FALSE(after.contains(user / ".vst3"));
  // The order is that of the map's paths, with "machine" before "user". Kept.vst3 is unchanged,
  // Removed.vst3 is gone, and Empty.vst3 holds no file, so none of them is listed.
  const std::vector<fs::path> expected{machine / "Machine.vst3", user / "New.vst3",
                                       user / "Rewritten.vst3", user / "Single.VST3"};
  EXPECT_EQ(changed_entries(before, after), expected);
}

TEST_F(InstallDetection, ANewerTimeAloneIsAChange) {
  const fs::path file = user / "Comp.vst3" / "Contents" / "comp.so";
  write_text_file(file, "same bytes");
  const FolderSnapshot before = scan();
  // Size and file count stay the same; moving the time 5 seconds ahead leaves it as the only
  // difference.
  fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(5));
  EXPECT_EQ(changed_entries(before, scan()), std::vector<fs::path>{user / "Comp.vst3"});
}

TEST_F(InstallDetection, FilesCountDownToEightLevelsAndUpToTenThousand) {
  fs::path deep = user / "Deep.vst3";
  // Seven folders, d1 to d7, put the first file at level 8, the last that counts. The second file
  // lies in d8 and so at level 9.
  for (int level = 1; level <= 7; ++level) deep /= "d" + std::to_string(level);
  write_text_file(deep / "eight-levels-down", "1234");
  write_text_file(deep / "d8" / "nine-levels-down", "not counted");

  const fs::path many = user / "Many.vst3" / "Contents";
  fs::create_directories(many);
  // With one byte in each of 10,001 files, leaving one out shows in both the count and the size
  // sum.
  for (int i = 0; i < 10'001; ++i) write_text_file(many / std::to_string(i), "x");

  const FolderSnapshot snapshot = scan();
  EXPECT_EQ(snapshot.at(user / "Deep.vst3").file_count, 1u);
  EXPECT_EQ(snapshot.at(user / "Deep.vst3").size_sum, 4u);
  EXPECT_EQ(snapshot.at(user / "Many.vst3").file_count, 10'000u);
  EXPECT_EQ(snapshot.at(user / "Many.vst3").size_sum, 10'000u);
}

TEST_F(InstallDetection, MissingFoldersGiveAnEmptySnapshot) {
  // Neither folder has been created at this point, so opening them fails and the scan has to carry
  // on without throwing.
  EXPECT_TRUE(scan().empty());
  EXPECT_TRUE(changed_entries({}, scan()).empty());
}

}  // namespace
}  // namespace harventa::backend
