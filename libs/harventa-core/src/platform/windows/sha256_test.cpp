/*
 * Compares the SHA-256 functions with known digests over three routes: the whole message at once,
 * uneven pieces, and a file on disk. A second test covers the error value for a missing file and
 * the comparison of two digests.
 */
#include <gtest/gtest.h>

#include <string>

#include "harventa/core/hash.hpp"
#include "platform/windows/testing/windows_test_support.hpp"

namespace harventa::core {
namespace {

using test_support::WindowsTempFolder;
using test_support::write_bytes;

// The digest is lower-case hexadecimal, because it is compared with the output of hex_lower.
struct Vector {
  std::string message;
  const char* digest;
};

// The FIPS 180-2 examples, and messages whose padding fills one or two final
// blocks (from an independent implementation).
const Vector kVectors[] = {
    {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
     "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {std::string(1'000'000, 'a'),
     "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    {std::string(55, 'x'), "d5e285683cd4efc02d021a5c62014694958901005d6f71e89e0989fac77e4072"},
    {std::string(56, 'x'), "04c26261370ee7541549d16dee320c723e3fd14671e66a099afe0a377c16888e"},
    {std::string(63, 'x'), "75220b47218278e656f2013bb8f0c455a25eaf01e86c64924e9d48d89776d6f2"},
    {std::string(64, 'x'), "7ce100971f64e7001e8fe5a51973ecdfe1ced42befe7ee8d5fd6219506b5393c"},
    {std::string(65, 'x'), "9537c5fdf120482f7d58d25e9ed583f52c02b4e304ea814db1633ad565aed7e9"},
};

TEST(WindowsSha256, GivesTheStandardDigestsThroughCng) {
  const WindowsTempFolder temp;
  for (const Vector& vector : kVectors) {
    // Failures are labelled with the length, as a message can be a million characters long.
    SCOPED_TRACE(vector.message.size());
    EXPECT_EQ(hex_lower(sha256_bytes(vector.message)), vector.digest);

    Sha256 state = sha256_new();
    // Steps grow as 1, 8, 43, 218, so pieces start and end off the 64-byte block limits. A 64-byte
    // message goes in as 1, 8, 43 and 12 bytes, since substr cuts the last piece short; the empty
    // message gets no update at all.
    for (std::size_t offset = 0, step = 1; offset < vector.message.size();
         offset += step, step = step * 5 + 3) {
      sha256_update(state, std::string_view(vector.message).substr(offset, step));
    }
    EXPECT_EQ(hex_lower(sha256_finish(std::move(state))), vector.digest);

    const auto file = temp.path() / "message";
    // Writing truncates, so one file name serves all rows.
    write_bytes(file, vector.message);
    const auto from_file = sha256_file(file);
    ASSERT_TRUE(from_file.has_value()) << from_file.error().message();
    EXPECT_EQ(hex_lower(*from_file), vector.digest);
  }
}

TEST(WindowsSha256, GivesTheOpenErrorForAMissingFileAndComparesEveryByte) {
  const WindowsTempFolder temp;
  const auto missing = sha256_file(temp.path() / "missing");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error(), std::errc::no_such_file_or_directory);

  const Sha256Digest a = sha256_bytes(std::string_view("abc"));
  Sha256Digest last_differs = a;
  // One flipped bit in the last byte would escape a comparison that ended early.
  last_differs.bytes.back() ^= 1;
  EXPECT_TRUE(digest_equals(a, a));
  EXPECT_FALSE(digest_equals(a, last_differs));
}

}  // namespace
}  // namespace harventa::core
