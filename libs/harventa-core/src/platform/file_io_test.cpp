/*
 * Checks reading, replacement, stamps and the clean-up of temporaries against real files in a
 * temporary folder for each test. Several tests count the folder's entries, because a leftover
 * temporary shows up as one too many even when the target's content is right. Tests that compare
 * permission bits fix the umask first, as the expected modes depend on it.
 */
#include "harventa/core/platform/file_io.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <harventa/testing/processes.hpp>
#include <harventa/testing/small_file_system.hpp>
#include <thread>
#include <vector>

#include "testing/platform_test_support.hpp"

namespace harventa::core {
namespace {

using harventa::test_support::ended_process_id;
using test_support::ScopedUmask;
using test_support::TempFolder;

std::ptrdiff_t entries_in(const std::filesystem::path& folder) {
  return std::distance(std::filesystem::directory_iterator(folder), {});
}

TEST(ReadFileLimited, AcceptsExactlyTheLimit) {
  TempFolder folder;
  auto path = folder.path() / "f.bin";
  test_support::write_text_file(path, std::string(1000, 'a'));
  EXPECT_EQ(read_file_limited(path, 1000).value().size(), 1000u);
  // One byte over the limit fails the whole read; the content is not cut to fit.
  auto over = read_file_limited(path, 999);
  ASSERT_FALSE(over.has_value());
  EXPECT_EQ(over.error(), std::errc::file_too_large);
  EXPECT_EQ(read_file_limited(folder.path() / "missing", 10).error(),
            std::errc::no_such_file_or_directory);
}

TEST(WriteFileReplacing, CreatesFoldersAndReplacesWithoutLeftovers) {
  TempFolder folder;
  auto path = folder.path() / "a" / "b" / "data.json";
  ASSERT_TRUE(write_file_replacing(path, "old"));
  ASSERT_TRUE(write_file_replacing(path, "new"));
  EXPECT_EQ(test_support::read_text_file(path), "new");
  // Only data.json is left, as each write renamed its temporary away.
  EXPECT_EQ(entries_in(path.parent_path()), 1);
}

// A data folder removed while the program runs comes back as private as it
// was made at start, whatever the umask; folders that exist keep their mode.
TEST(WriteFileReplacing, CreatesMissingFoldersPrivateAndKeepsExistingOnes) {
  TempFolder folder;
  // create_directory asks for 0777, which this umask turns into the 0755 asserted below, while
  // 0700 passes through it unchanged.
  const ScopedUmask umask_022(022);
  const auto shared = folder.path() / "shared";
  std::filesystem::create_directory(shared);
  const auto mode_of = [](const std::filesystem::path& path) {
    return static_cast<unsigned>(std::filesystem::status(path).permissions());
  };
  ASSERT_EQ(mode_of(shared), 0755u);
  ASSERT_TRUE(write_file_replacing(shared / "data" / "cache" / "catalog.json", "{}"));
  EXPECT_EQ(mode_of(shared), 0755u);
  EXPECT_EQ(mode_of(shared / "data"), 0700u);
  EXPECT_EQ(mode_of(shared / "data" / "cache"), 0700u);
  EXPECT_EQ(mode_of(shared / "data" / "cache" / "catalog.json"), 0644u);

  test_support::write_text_file(folder.path() / "file", "in the way");
  const auto blocked = create_private_folders(folder.path() / "file" / "data");
  ASSERT_FALSE(blocked.has_value());
  // The error names the part that blocks the way, not the full path asked for.
  EXPECT_EQ(blocked.error().path1(), folder.path() / "file");
  EXPECT_EQ(blocked.error().code(), std::errc::not_a_directory);
  EXPECT_EQ(write_file_replacing(folder.path() / "file" / "data" / "x", "x").error(),
            std::errc::not_a_directory);
}

TEST(FileStamp, ChangesWithTheFilesIdentitySizeOrModificationTime) {
  TempFolder folder;
  auto path = folder.path() / "installs.json";
  EXPECT_FALSE(file_stamp(path));
  ASSERT_TRUE(write_file_replacing(path, "{}"));
  const auto written = file_stamp(path);
  ASSERT_TRUE(written);
  EXPECT_EQ(written->size, 2u);
  EXPECT_EQ(file_stamp(path), written) << "untouched";

  // The old and the new file exist side by side until the rename, so their inodes must differ even
  // though size and content agree.
  ASSERT_TRUE(write_file_replacing(path, "{}"));
  EXPECT_NE(file_stamp(path), written) << "replaced by another file of the same content";
  const auto replaced = file_stamp(path);
  // Setting the time back an hour makes the change visible whatever the resolution of the file
  // system's clock.
  std::filesystem::last_write_time(path,
                                   std::filesystem::last_write_time(path) - std::chrono::hours(1));
  EXPECT_NE(file_stamp(path), replaced) << "same file, older time";
  const auto touched = file_stamp(path);
  std::filesystem::resize_file(path, 1);
  EXPECT_NE(file_stamp(path)->size, touched->size);
}

TEST(WrittenFile, AnEditThatKeepsTheStampIsSeenByItsContent) {
  TempFolder folder;
  auto path = folder.path() / "installs.json";
  ASSERT_TRUE(write_file_replacing(path, R"({"a": "1.0.0"})"));
  const auto written = written_file(path, R"({"a": "1.0.0"})");
  ASSERT_TRUE(written);
  EXPECT_TRUE(is_still_written(path, *written));

  // Only the comparison of bytes can tell this edit, since the next line finds the stamp
  // unchanged.
  harventa::test_support::edit_keeping_time(path, R"({"a": "2)");
  EXPECT_EQ(file_stamp(path), written->stamp);
  EXPECT_FALSE(is_still_written(path, *written)) << "edited in place, same size and time";

  // The reverse case: the expected bytes are back, but in a new file, so the stamp alone refuses
  // it.
  ASSERT_TRUE(write_file_replacing(path, R"({"a": "1.0.0"})"));
  EXPECT_FALSE(is_still_written(path, *written)) << "replaced by another file";
  std::filesystem::remove(path);
  EXPECT_FALSE(is_still_written(path, *written)) << "removed";
}

TEST(FileReplacement, ReservesItsRoomBeforeTheContentIsKnown) {
  TempFolder folder;
  auto path = folder.path() / "account.bin";
  ASSERT_TRUE(write_file_replacing(path, "old"));
  {
    auto dropped = FileReplacement::prepare(path, 4096);
    ASSERT_TRUE(dropped);
    // The old file and the temporary that holds the reserve.
    EXPECT_EQ(entries_in(folder.path()), 2);
  }
  EXPECT_EQ(entries_in(folder.path()), 1) << "a dropped replacement leaves nothing";

  auto prepared = FileReplacement::prepare(path, 4096, kPrivateFileMode);
  ASSERT_TRUE(prepared);
  ASSERT_TRUE(prepared->commit("new"));
  EXPECT_EQ(test_support::read_text_file(path), "new") << "the reserve is cut off";
  EXPECT_EQ(entries_in(folder.path()), 1);
  // The first commit cleared the temporary's name, so there is nothing left to write to.
  EXPECT_FALSE(prepared->commit("again"));

  // A folder without room fails the preparation, not the commit.
  {
    // While this limit of 1024 bytes lasts, a reserve of 4096 fails inside prepare, whereas 512
    // bytes and the short content after them fit.
    const harventa::test_support::FileSizeLimit full(1024);
    EXPECT_EQ(FileReplacement::prepare(path, 4096).error(), std::errc::file_too_large);
    auto small = FileReplacement::prepare(path, 512);
    ASSERT_TRUE(small);
    EXPECT_TRUE(small->commit("fits"));
  }
  EXPECT_EQ(test_support::read_text_file(path), "fits");
  EXPECT_EQ(FileReplacement::prepare(path / "child", 4096).error(), std::errc::not_a_directory);
  // The preparation that ran out of room had already made its temporary, so this count also covers
  // the removal on that path.
  EXPECT_EQ(entries_in(folder.path()), 1);
}

TEST(WriteFileReplacing, TheNewFileTakesTheGivenModeWhateverTheOldOneHad) {
  TempFolder folder;
  const ScopedUmask umask_022(022);
  auto path = folder.path() / "account.bin";
  test_support::write_text_file(path, "old");
  // The old file gets 0777, which neither write below asks for, so a mode carried over from the
  // replaced file would show.
  std::filesystem::permissions(path, std::filesystem::perms::all);
  ASSERT_TRUE(write_file_replacing(path, "new", kPrivateFileMode));
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  ASSERT_TRUE(write_file_replacing(path, "shared"));
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0644u);
}

TEST(WriteFileReplacing, ConcurrentWritersNeverCorruptTheTarget) {
  TempFolder folder;
  auto path = folder.path() / "image.png";
  // Eight threads make 80 replacements of one target. All write the same content, so the result
  // must equal it whichever rename comes last. The threads share a process id, so only the counter
  // keeps their temporaries apart.
  const std::string content(256 * 1024, 'z');
  std::vector<std::thread> writers;
  std::atomic<int> failures{0};
  for (int i = 0; i < 8; ++i) {
    writers.emplace_back([&] {
      for (int round = 0; round < 10; ++round) {
        if (!write_file_replacing(path, content)) ++failures;
      }
    });
  }
  for (auto& writer : writers) writer.join();
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(test_support::read_text_file(path), content);
  EXPECT_EQ(entries_in(folder.path()), 1);
}

TEST(WriteFileReplacing, FailureLeavesTheOldFileAndNoTemporary) {
  TempFolder folder;
  auto path = folder.path() / "data.json";
  ASSERT_TRUE(write_file_replacing(path, "old"));
  std::filesystem::create_directory(folder.path() / "blocker");
  // This write gets as far as the rename, which cannot put a file over a folder, so it tests that
  // commit removes a finished temporary. The next one fails earlier, while the folders are made.
  EXPECT_FALSE(write_file_replacing(folder.path() / "blocker", "x"));  // a folder as target
  EXPECT_FALSE(write_file_replacing(path / "child", "x"));             // a file as folder
  EXPECT_EQ(test_support::read_text_file(path), "old");
  // The two entries are data.json and blocker.
  EXPECT_EQ(entries_in(folder.path()), 2);
}

TEST(RemoveStaleTemporaryFiles, RemovesOnlyThoseOfEndedProcesses) {
  TempFolder folder;
  const std::string ended = std::to_string(ended_process_id());
  const std::string own = std::to_string(::getpid());
  // The parent process stands for another running program.
  const std::string running = std::to_string(::getppid());
  // The flag says whether the file must survive. The last six names each miss the form in one
  // point: no suffix, no tag, no dash, a counter that is not a number, process 0, and no target
  // name before the tag.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"catalog-snapshot-v1.json." + ended + "-0.tmp", false},
      {"account.bin." + ended + "-17.tmp", false},
      {"account.bin." + own + "-3.tmp", true},      // this process may be writing it
      {"account.bin." + running + "-3.tmp", true},  // so may another launcher
      {"account.bin", true},
      {"notes.tmp", true},
      {"notes." + ended + ".tmp", true},
      {"notes." + ended + "-x.tmp", true},
      {"notes.0-1.tmp", true},
      {"." + ended + "-1.tmp", true},
  };
  for (const auto& [name, kept] : cases) test_support::write_text_file(folder.path() / name, "x");
  // The name fits a stale temporary in full, so only the check for a regular file keeps this
  // folder.
  std::filesystem::create_directory(folder.path() / ("media." + ended + "-1.tmp"));

  remove_stale_temporary_files(folder.path());
  for (const auto& [name, kept] : cases) {
    EXPECT_EQ(std::filesystem::exists(folder.path() / name), kept) << name;
  }
  EXPECT_TRUE(std::filesystem::is_directory(folder.path() / ("media." + ended + "-1.tmp")));
  remove_stale_temporary_files(folder.path() / "missing");  // nothing to do, no failure
}

}  // namespace
}  // namespace harventa::core
