#pragma once

#include <cstdint>
#include <filesystem>
#include <future>
#include <optional>
#include <vector>

#include "harventa/core/hash.hpp"
#include "harventa/core/platform/unique_fd.hpp"

namespace harventa::backend {

// The SHA-256 of a partial file, brought up to date while the file grows, so
// that the finished file is not read a second time: the bytes are hashed
// while they are still in the page cache, and a resumed file's existing
// prefix is hashed before the first new byte.
//
// Once `batch_bytes` more are written, or the file has its full `size`, they
// are hashed on a thread of their own while the file goes on growing (or is
// flushed); one batch at a time, and the bytes of a batch are all written
// before it starts.
class PartialHash {
 public:
  static constexpr std::uint64_t kBatchBytes = 8 * 1024 * 1024;

  PartialHash(std::filesystem::path path, std::uint64_t size,
              std::uint64_t batch_bytes = kBatchBytes);
  ~PartialHash();
  PartialHash(const PartialHash&) = delete;
  PartialHash& operator=(const PartialHash&) = delete;

  // The file's first `length` bytes are written. A length below what is
  // already hashed (or being hashed) means the file was emptied or restarted:
  // hashing starts over.
  void advance(std::uint64_t length);
  // The file is opened anew at the next read (a new transfer attempt).
  void reopen();
  // The digest of the whole file when it holds exactly `size` bytes; none
  // when its length differs or it cannot be read.
  std::optional<core::Sha256Digest> finish();

 private:
  // Waits for the batch under way, if any.
  void settle();
  void start_over();
  bool read_up_to(std::uint64_t length);

  std::filesystem::path path_;
  std::uint64_t size_;
  std::uint64_t batch_bytes_;
  std::future<bool> batch_;   // the batch under way: whether its bytes could be read
  std::uint64_t handed_ = 0;  // the end of what was hashed or is being hashed
  bool unreadable_ = false;   // a read failed: the whole file is hashed at the end
  // While a batch runs, its thread alone uses the members below.
  std::optional<core::UniqueFd> file_;
  core::Sha256 state_;
  std::uint64_t hashed_ = 0;
  std::vector<std::uint8_t> buffer_;
};

}  // namespace harventa::backend
