#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "harventa/core/hash.hpp"
#include "harventa/core/platform/unique_fd.hpp"

namespace harventa::mock {

// The SHA-256 of a partial file, brought up to date while the file grows, so
// that the finished file is not read a second time: the bytes are hashed
// while they are still in the page cache, and a resumed file's existing
// prefix is hashed before the first new byte.
class PartialHash {
 public:
  explicit PartialHash(std::filesystem::path path);

  // Hashes the file's first `length` bytes. A length below what is already
  // hashed means the file was emptied or restarted: hashing starts over.
  void advance(std::uint64_t length);
  // The file is opened anew at the next read (a new transfer attempt).
  void reopen();
  // The digest of the whole file when it holds exactly `size` bytes; none
  // when its length differs or it cannot be read.
  std::optional<core::Sha256Digest> finish(std::uint64_t size);

 private:
  void start_over();
  bool read_up_to(std::uint64_t length);

  std::filesystem::path path_;
  std::optional<core::UniqueFd> file_;
  core::Sha256 state_;
  std::uint64_t hashed_ = 0;
  bool unreadable_ = false;  // a read failed: the whole file is hashed at the end
  std::vector<std::uint8_t> buffer_;
};

}  // namespace harventa::mock
