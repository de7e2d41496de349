/*
 * Hashes a growing file in batches, at most one on a background thread. Progress calls collect a
 * finished batch before starting the next, and the final call waits, hashes the remaining tail and
 * yields the digest. The running state belongs to the batch thread until its future is collected.
 */
#include "downloads/partial_hash.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <system_error>
#include <utility>

namespace harventa::backend {
namespace {

constexpr std::size_t kReadBytes = 256 * 1024;

}  // namespace

PartialHash::PartialHash(std::filesystem::path path, std::uint64_t size, std::uint64_t batch_bytes)
    : path_(std::move(path)),
      size_(size),
      batch_bytes_(batch_bytes),
      state_(core::sha256_new()),
      buffer_(kReadBytes) {}

PartialHash::~PartialHash() {
  // The thread uses members declared after batch_, which would be destroyed before the future's
  // own destructor could wait.
  if (batch_.valid()) batch_.wait();
}

void PartialHash::advance(std::uint64_t length) {
  if (length < handed_) {
    settle();
    start_over();
  }
  if (batch_.valid() && batch_.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
    settle();
  }
  if (unreadable_ || batch_.valid() || length == handed_) return;
  // With 8 MiB batches and a 20 MiB file, 5 MiB starts nothing, 9 MiB starts a batch, and 20 MiB
  // starts one despite being short.
  if (length - handed_ < batch_bytes_ && length != size_) return;
  handed_ = length;
  try {
    batch_ = std::async(std::launch::async, [this, length] { return read_up_to(length); });
  } catch (const std::system_error&) {
    // No thread to spare: the batch is hashed here.
    unreadable_ = !read_up_to(length);
  }
}

void PartialHash::reopen() {
  settle();
  file_.reset();
}

std::optional<core::Sha256Digest> PartialHash::finish() {
  reopen();
  file_.emplace(::open(path_.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat info {};
  if (file_->get() < 0 || ::fstat(file_->get(), &info) != 0 ||
      static_cast<std::uint64_t>(info.st_size) != size_) {
    return std::nullopt;
  }
  // A failed read leaves the state in doubt, and surplus bytes cannot be taken out of a hash, so
  // both restart from byte zero.
  if (unreadable_ || hashed_ > size_) {
    start_over();
    unreadable_ = false;
  }
  if (!read_up_to(size_)) return std::nullopt;
  core::Sha256 state = std::exchange(state_, core::sha256_new());
  hashed_ = handed_ = 0;
  return core::sha256_finish(std::move(state));
}

void PartialHash::settle() {
  // get() also invalidates the future, so valid() means a batch is still uncollected.
  if (batch_.valid() && !batch_.get()) unreadable_ = true;
}

void PartialHash::start_over() {
  state_ = core::sha256_new();
  hashed_ = handed_ = 0;
}

bool PartialHash::read_up_to(std::uint64_t length) {
  if (hashed_ >= length) return true;
  if (!file_) file_.emplace(::open(path_.c_str(), O_RDONLY | O_CLOEXEC));
  if (file_->get() < 0) return false;
  return core::sha256_update_from_file(state_, file_->get(), hashed_, length, buffer_).has_value();
}

}  // namespace harventa::backend
