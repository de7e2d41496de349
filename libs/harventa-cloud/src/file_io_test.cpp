/*
 * Checks the file helpers on real temporary folders: the exact size limit when reading, and for
 * replacing writes the final content plus the number of folder entries. Counting the entries is
 * what reveals a temporary file left behind after success, failure or concurrent use.
 */
#include "harventa/cloud/file_io.hpp"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "testing/temp_folder.hpp"

namespace harventa::cloud {
namespace {

using test_support::TempFolder;

TEST(ReadFileLimited, AcceptsExactlyTheLimit) {
  TempFolder folder;
  auto path = folder.path() / "f.bin";
  test_support::write_text_file(path, std::string(1000, 'a'));
  EXPECT_EQ(read_file_limited(path, 1000).value().size(), 1000u);
  // The same 1000 bytes are one over a limit of 999 and give an error, not a shortened text.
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
  // Only data.json may remain after two writes.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(path.parent_path()), {}), 1);
}

// Eight threads replace one file ten times each, 80 writes in all. They share a process id, so
// only the counter keeps their temporary names apart; a shared name would let one thread rename or
// truncate another's file.
TEST(WriteFileReplacing, ConcurrentWritersNeverCorruptTheTarget) {
  TempFolder folder;
  auto path = folder.path() / "image.png";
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
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}

TEST(WriteFileReplacing, FailureLeavesTheOldFileAndNoTemporary) {
  TempFolder folder;
  auto path = folder.path() / "data.json";
  ASSERT_TRUE(write_file_replacing(path, "old"));
  std::filesystem::create_directory(folder.path() / "blocker");
  // The temporary file is written in full here and the rename onto a folder fails, so this covers
  // the cleanup after a late error.
  EXPECT_FALSE(write_file_replacing(folder.path() / "blocker", "x"));  // a folder as target
  EXPECT_FALSE(write_file_replacing(path / "child", "x"));             // a file as folder
  EXPECT_EQ(test_support::read_text_file(path), "old");
  // The two entries are data.json and the blocker folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 2);
}

}  // namespace
}  // namespace harventa::cloud
