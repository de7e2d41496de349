/*
 * Checks that SHA-256 gives the same known digests whether the bytes come whole, in pieces, from a
 * reader or from a file. A generated byte pattern supplies input of chosen sizes, a scripted
 * reader plays short and failing reads, and a temporary file covers the paths that need a real
 * descriptor. Further tests pin error handling, buffer reuse, strict hex parsing and digest
 * comparison.
 */
#include "harventa/core/hash.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <vector>

namespace harventa::core {
namespace {

std::vector<std::uint8_t> pattern_bytes(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  // Starts 7, 38, 69 and repeats after 251 bytes. That period shares no factor with the 64-byte
  // hash block or the 64 KiB buffer, so skipped or swapped blocks change the input. The table of
  // digests depends on this formula.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>((i * 31 + 7) % 251);
  return bytes;
}

// Hands out its bytes `chunk` at a time; the reads numbered in `failures`
// (counting from 0) fail with the given error instead.
class ScriptedReader final : public ByteReader {
 public:
  ScriptedReader(std::vector<std::uint8_t> bytes, std::size_t chunk)
      : bytes_(std::move(bytes)), chunk_(chunk) {}

  // Filled in by a test before it starts reading; an empty list means that no read fails.
  std::vector<std::pair<std::size_t, std::errc>> failures;  // (read number, error)
  // Views, not copies: they record which memory each read was offered and how much of it.
  std::vector<std::span<std::uint8_t>> buffers_seen;

  std::expected<std::size_t, std::error_code> read(std::span<std::uint8_t> buffer) override {
    buffers_seen.push_back(buffer);
    // Failed reads are counted too, so a retry has the next number and can be made to fail in
    // turn.
    const std::size_t read_number = reads_++;
    for (auto [at, error] : failures) {
      // Returns before the offset moves, so a retry delivers the bytes that this read would have
      // given.
      if (at == read_number) return std::unexpected(std::make_error_code(error));
    }
    // The smallest of the chunk, the room offered and the bytes left. Once all bytes are out this
    // is 0, which tells the caller that the input has ended.
    const std::size_t count = std::min({chunk_, buffer.size(), bytes_.size() - offset_});
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(offset_), count, buffer.begin());
    offset_ += count;
    return count;
  }

 private:
  std::vector<std::uint8_t> bytes_;
  std::size_t chunk_;
  std::size_t offset_ = 0;
  std::size_t reads_ = 0;
};

// A file with the given contents that exists as long as the object does.
class TempFile {
 public:
  explicit TempFile(const std::vector<std::uint8_t>& bytes) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "harventa-hash-XXXXXX").string();
    // mkstemp writes the chosen name over the X characters, so it needs a modifiable string, and
    // it creates the file at once, which keeps the name from being taken by another process.
    const int fd = ::mkstemp(pattern.data());
    EXPECT_GE(fd, 0);
    ::close(fd);
    path_ = pattern;
    // The stream is a temporary: it is flushed and closed at the end of this statement, so the
    // bytes can be read through the path afterwards.
    std::ofstream(path_, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
  ~TempFile() { std::filesystem::remove(path_); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The sizes used sit at the edges of the algorithm and the reader. Padding takes at least 9 bytes,
// so 55 bytes still fit one 64-byte block and 56 need a second; 65535 to 65537 surround the read
// buffer's size; 200000 is three full buffers and 3392 bytes.
struct KnownDigest {
  std::size_t size;
  const char* hex;
};

// Digests of pattern_bytes(size), from an independent implementation.
constexpr KnownDigest kKnownDigests[] = {
    {0, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {55, "e40272620990d5f772101e014a0fe168d9ab13215739a04bdcb4b9cadc303c75"},
    {56, "5b3154594d65c2a11e797576e2b4ece47f48373d8acfc0ae2cc3b87ca7adaedc"},
    {63, "2caeed71c024d190f2f9633bdac2b8f283b1cb86dfe7709023ab70f11f747a1b"},
    {64, "3483dc12a3fea6618642162f88124ea56e797597a97483d5ba597a42d98aaf6b"},
    {65, "3a513663aae909c328f43e2d74265dc5ec35495c99dfde7b8f9dd37f297dfa40"},
    {65535, "7dad0dd6a5a9d94d5c0af761d89d4def9e9bb415be9838d72700e702eb03b8f9"},
    {65536, "c2a19b29e9a734066ffb748d00176ca95e52545a0b0afe9e73f085740aeb97f8"},
    {65537, "186ecbca9e96dd4161bddd2a1b83578f69841c33036c83244c72e9d7ee1fd058"},
    {200000, "3d46a15a54cf33991f077e628582a654e184f139cf03fcbcd7c89fb4213e1023"},
};

TEST(Sha256, EveryEntryPointGivesTheStandardDigest) {
  for (const KnownDigest& known : kKnownDigests) {
    SCOPED_TRACE(known.size);
    const auto bytes = pattern_bytes(known.size);
    EXPECT_EQ(hex_lower(sha256_bytes(bytes)), known.hex);

    Sha256 state = sha256_new();
    // The pieces grow as 1, 4, 13, 40, 121, so they start and end at varied places within the
    // 64-byte blocks. For 55 bytes the fourth piece is cut from 40 to 37.
    for (std::size_t offset = 0, step = 1; offset < bytes.size();
         offset += step, step = step * 3 + 1) {
      sha256_update(state, std::span(bytes).subspan(offset, std::min(step, bytes.size() - offset)));
    }
    // An empty update must leave the digest as it is; for size 0 it is the sole update made.
    sha256_update(state, std::span<const std::uint8_t>());
    EXPECT_EQ(hex_lower(sha256_finish(std::move(state))), known.hex);

    // Chunks of 1000 are far below the buffer's size, so the reader must go on after short reads.
    ScriptedReader reader(bytes, 1000);
    auto from_reader = sha256_reader(reader);
    ASSERT_TRUE(from_reader.has_value());
    EXPECT_EQ(hex_lower(*from_reader), known.hex);

    TempFile file(bytes);
    auto from_file = sha256_file(file.path());
    ASSERT_TRUE(from_file.has_value()) << from_file.error().message();
    EXPECT_EQ(hex_lower(*from_file), known.hex);
  }
  EXPECT_EQ(hex_lower(sha256_bytes(std::string_view("abc"))),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(Sha256Reader, ReusesOne64KiBBufferAndRetriesInterruptedReads) {
  const auto bytes = pattern_bytes(200000);
  // A chunk larger than the buffer lets each read fill it. Read 0 fails, 1 succeeds, 2 and 3 fail,
  // 4 and 5 succeed, 6 gives the last 3392 bytes and 7 reports the end.
  ScriptedReader reader(bytes, 70000);
  reader.failures = {
      {0, std::errc::interrupted}, {2, std::errc::interrupted}, {3, std::errc::interrupted}};
  auto digest = sha256_reader(reader);
  ASSERT_TRUE(digest.has_value());
  EXPECT_EQ(hex_lower(*digest), kKnownDigests[9].hex);
  for (const auto& buffer : reader.buffers_seen) {
    // The same address and full size at each read show that the buffer is neither replaced nor
    // shrunk after a short or failed read.
    EXPECT_EQ(buffer.data(), reader.buffers_seen.front().data());
    EXPECT_EQ(buffer.size(), 65536u);
  }
}

TEST(Sha256Reader, PassesOtherErrorsOnUnchanged) {
  ScriptedReader reader(pattern_bytes(200000), 65536);
  // Read 0 delivers data, read 1 is retried, and read 2 ends the hashing although part of the
  // input is already in the state.
  reader.failures = {{1, std::errc::interrupted}, {2, std::errc::io_error}};
  auto digest = sha256_reader(reader);
  ASSERT_FALSE(digest.has_value());
  EXPECT_EQ(digest.error(), std::make_error_code(std::errc::io_error));
}

TEST(Sha256UpdateFromFile, HashesTheRangeInPiecesAndStopsAtTheFilesEnd) {
  const auto bytes = pattern_bytes(200000);
  TempFile file(bytes);
  const int fd = ::open(file.path().c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  // Smaller than the ranges hashed later, so the second call has to loop.
  std::vector<std::uint8_t> buffer(4096);

  Sha256 state = sha256_new();
  std::uint64_t offset = 0;
  ASSERT_TRUE(sha256_update_from_file(state, fd, offset, 1000, buffer));
  // The fourth argument is an end position, not a length: the first call moved the offset to 1000,
  // and this one goes on from there to 200000.
  ASSERT_TRUE(sha256_update_from_file(state, fd, offset, bytes.size(), buffer));
  EXPECT_EQ(offset, bytes.size());
  EXPECT_EQ(hex_lower(sha256_finish(std::move(state))), kKnownDigests[9].hex);

  Sha256 beyond = sha256_new();
  offset = 150000;
  // The range asks for one byte more than the file has, so the 50000 bytes from the offset on are
  // hashed before the call fails.
  auto past_end = sha256_update_from_file(beyond, fd, offset, bytes.size() + 1, buffer);
  ASSERT_FALSE(past_end.has_value());
  EXPECT_EQ(past_end.error(), std::make_error_code(std::errc::io_error));
  EXPECT_EQ(offset, bytes.size()) << "the offset follows the bytes hashed";
  ::close(fd);
}

TEST(Sha256File, GivesTheOpenErrorForAMissingPath) {
  auto digest = sha256_file(std::filesystem::temp_directory_path() / "harventa-no-such-file");
  ASSERT_FALSE(digest.has_value());
  // Comparing with the bare errc matches by meaning, so an error in the system's own category
  // passes too.
  EXPECT_EQ(digest.error(), std::errc::no_such_file_or_directory);
}

TEST(ParseSha256Hex, IsTheStrictInverseOfHexLower) {
  const std::string good = kKnownDigests[1].hex;
  for (const KnownDigest& known : kKnownDigests) {
    auto digest = parse_sha256_hex(known.hex);
    ASSERT_TRUE(digest.has_value());
    EXPECT_EQ(hex_lower(*digest), known.hex);
    EXPECT_EQ(*digest, sha256_bytes(pattern_bytes(known.size)));
  }
  std::string upper = good;
  std::ranges::transform(upper, upper.begin(),
                         [](char c) { return static_cast<char>(std::toupper(c)); });
  // Three of these have the wrong length (63, 65 and 0 characters); the others keep 64, so they
  // must be refused for their characters.
  for (const std::string& bad :
       {good.substr(1), good + "0", upper, "0x" + good.substr(2), good.substr(1) + "\n",
        " " + good.substr(1), good.substr(0, 63) + "g", std::string(), std::string(64, '-')}) {
    EXPECT_FALSE(parse_sha256_hex(bad).has_value()) << bad;
  }
}

TEST(DigestEquals, ComparesEveryByte) {
  const Sha256Digest a = sha256_bytes(std::string_view("abc"));
  Sha256Digest last_differs = a;
  // One bit differs in the last byte here and in the first byte below, so a comparison that leaves
  // out either end is caught.
  last_differs.bytes.back() ^= 1;
  Sha256Digest first_differs = a;
  first_differs.bytes.front() ^= 0x80;
  EXPECT_TRUE(digest_equals(a, a));
  EXPECT_FALSE(digest_equals(a, last_differs));
  EXPECT_FALSE(digest_equals(a, first_differs));
}

}  // namespace
}  // namespace harventa::core
