#include "downloads/partial_hash.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <harventa/testing/files.hpp>

namespace harventa::backend {
namespace {

using harventa::test_support::TempFolder;
using harventa::test_support::write_text_file;

// Every case runs with the batch size of the engine, where these small files
// are hashed once they have their full size or at the end, and with batches
// of one byte, hashed on other threads as the file grows.
class PartialHashTest : public testing::TestWithParam<std::uint64_t> {
 protected:
  TempFolder temp;
  const std::filesystem::path path = temp.path() / "package.exe.part";
};

INSTANTIATE_TEST_SUITE_P(BatchSizes, PartialHashTest,
                         testing::Values(PartialHash::kBatchBytes, std::uint64_t{1}));

TEST_P(PartialHashTest, FollowsAGrowingFileAndHashesAResumedPrefixFirst) {
  PartialHash hash(path, 22, GetParam());
  write_text_file(path, "first half|");
  hash.advance(11);
  write_text_file(path, "first half|second half");
  hash.reopen();  // a new attempt
  hash.advance(22);
  EXPECT_EQ(hash.finish(), core::sha256_bytes("first half|second half"));

  PartialHash resumed(path, 22, GetParam());  // a new run finds the bytes of an earlier one
  resumed.advance(22);
  EXPECT_EQ(resumed.finish(), core::sha256_bytes("first half|second half"));
}

TEST_P(PartialHashTest, StartsOverWhenTheFileWasEmptiedAndRefilled) {
  PartialHash hash(path, 15, GetParam());
  write_text_file(path, "bytes of another file");
  hash.advance(21);
  write_text_file(path, "");
  hash.advance(0);
  write_text_file(path, "the right bytes");
  hash.advance(15);
  EXPECT_EQ(hash.finish(), core::sha256_bytes("the right bytes"));
}

TEST_P(PartialHashTest, GivesNoDigestForAnotherLengthAndRereadsAfterAFailedRead) {
  write_text_file(path, "0123456789");
  PartialHash longer(path, 11, GetParam());
  longer.advance(10);
  EXPECT_EQ(longer.finish(), std::nullopt);

  PartialHash short_read(path, 10, GetParam());
  short_read.advance(20);  // more than the file holds: the whole file is read at the end
  EXPECT_EQ(short_read.finish(), core::sha256_bytes("0123456789"));

  PartialHash missing(temp.path() / "missing.part", 0, GetParam());
  missing.advance(5);
  EXPECT_EQ(missing.finish(), std::nullopt);
}

TEST_P(PartialHashTest, FollowsAFileWrittenPieceByPiece) {
  std::string written;
  for (int piece = 0; piece < 40; ++piece) written += "piece " + std::to_string(piece) + "|";
  PartialHash hash(path, written.size(), GetParam());
  std::ofstream file(path, std::ios::binary);
  for (std::size_t end = 0; end < written.size();) {
    const std::size_t next = std::min(written.size(), end + 7);
    file << written.substr(end, next - end) << std::flush;
    end = next;
    hash.advance(end);
  }
  EXPECT_EQ(hash.finish(), core::sha256_bytes(written));
}

}  // namespace
}  // namespace harventa::backend
