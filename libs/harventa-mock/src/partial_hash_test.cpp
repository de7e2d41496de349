/*
 * Checks that a digest built up piece by piece equals the hash of the whole content, or is absent
 * when the file does not match the size asked for. Each test rewrites a real temporary file
 * between advance calls and then asks finish for the result.
 */
#include "partial_hash.hpp"

#include <gtest/gtest.h>

#include <harventa/testing/files.hpp>

namespace harventa::mock {
namespace {

using harventa::test_support::TempFolder;
using harventa::test_support::write_text_file;

class PartialHashTest : public testing::Test {
 protected:
  // Declaration order matters: path is built from temp, and hash from path.
  TempFolder temp;
  const std::filesystem::path path = temp.path() / "package.exe.part";
  PartialHash hash{path};
};

TEST_F(PartialHashTest, FollowsAGrowingFileAndHashesAResumedPrefixFirst) {
  write_text_file(path, "first half|");
  hash.advance(11);
  write_text_file(path, "first half|second half");
  hash.reopen();  // a new attempt
  // The first 11 bytes are unchanged, so only the 11 after them are new.
  hash.advance(22);
  EXPECT_EQ(hash.finish(22), core::sha256_bytes("first half|second half"));

  PartialHash resumed(path);  // a new run finds the bytes of an earlier one
  resumed.advance(22);
  EXPECT_EQ(resumed.finish(22), core::sha256_bytes("first half|second half"));
}

TEST_F(PartialHashTest, StartsOverWhenTheFileWasEmptiedAndRefilled) {
  write_text_file(path, "bytes of another file");
  hash.advance(21);
  write_text_file(path, "");
  // Zero is below the 21 bytes already hashed, so the old content drops out of the digest.
  hash.advance(0);
  write_text_file(path, "the right bytes");
  hash.advance(15);
  EXPECT_EQ(hash.finish(15), core::sha256_bytes("the right bytes"));
}

TEST_F(PartialHashTest, GivesNoDigestForAnotherLengthAndRereadsAfterAFailedRead) {
  write_text_file(path, "0123456789");
  hash.advance(10);
  EXPECT_EQ(hash.finish(11), std::nullopt);

  PartialHash short_read(path);
  short_read.advance(20);  // more than the file holds: the whole file is read at the end
  EXPECT_EQ(short_read.finish(10), core::sha256_bytes("0123456789"));

  PartialHash missing(temp.path() / "missing.part");
  missing.advance(5);
  // A missing file gives no digest even for size 0, not the hash of empty input.
  EXPECT_EQ(missing.finish(0), std::nullopt);
}

}  // namespace
}  // namespace harventa::mock
