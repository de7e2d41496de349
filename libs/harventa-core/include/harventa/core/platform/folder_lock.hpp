#pragma once

#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

namespace harventa::core {

// Why a folder could not be taken.
struct FolderLockError {
  enum class Kind {
    Held,    // another open of the folder or its lock file holds it
    Failed,  // the folder cannot be opened or locked at all
  };
  Kind kind;
  std::optional<pid_t> holder;  // Held: the process that holds it, when it can be told
  std::string detail;           // Failed: "<folder>: <the system's text>"

  static FolderLockError held(std::optional<pid_t> holder) { return {Kind::Held, holder, {}}; }
  static FolderLockError failed(std::string detail) {
    return {Kind::Failed, std::nullopt, std::move(detail)};
  }

  friend bool operator==(const FolderLockError&, const FolderLockError&) = default;
};

// "held by process <pid>" (or "held by another process"), or the detail.
std::string describe_folder_lock_error(const FolderLockError& error);

// An exclusive advisory lock (flock) on a folder: on the file `.lock` in it
// (made when missing) where that can be opened for writing, which a lock on
// NFS needs, else on the folder itself (a read-only folder). Released when the
// lock is destroyed or the process ends; its descriptor is not passed on to
// child programs.
class FolderLock {
 public:
  FolderLock() = default;
  FolderLock(FolderLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  FolderLock& operator=(FolderLock&& other) noexcept;
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  ~FolderLock();

  bool held() const { return fd_ >= 0; }

  // Takes the existing folder at once, or tells who holds it; never waits.
  static std::expected<FolderLock, FolderLockError> take(const std::filesystem::path& folder);

 private:
  explicit FolderLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace harventa::core
