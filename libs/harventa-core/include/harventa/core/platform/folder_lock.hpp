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
  // Failed: "<folder>: <the system's text>", followed by "; <folder>/.lock:
  // <the system's text>" when the folder opened but neither could be locked
  std::string detail;

  static FolderLockError held(std::optional<pid_t> holder) { return {Kind::Held, holder, {}}; }
  static FolderLockError failed(std::string detail) {
    return {Kind::Failed, std::nullopt, std::move(detail)};
  }

  friend bool operator==(const FolderLockError&, const FolderLockError&) = default;
};

// "held by process <pid>" (or "held by another process"), or the detail.
std::string describe_folder_lock_error(const FolderLockError& error);

// Exclusive advisory locks (flock) on a folder: on the folder itself, open
// read-only, and on the file `.lock` in it, open for writing (made when
// missing) or, where that cannot be, read-only where it exists. Each take
// locks those it can, whatever it may write, and finds the folder held when
// another holds any of them: a read-only view of the folder and a writable one
// exclude each other, and so do a folder that has no room for `.lock` and one
// that has. On NFS an exclusive lock needs a descriptor open for writing, so
// there `.lock` carries it. Released when the lock is destroyed or the process
// ends; its descriptors are not passed on to child programs.
class FolderLock {
 public:
  FolderLock() = default;
  FolderLock(FolderLock&& other) noexcept
      : folder_fd_(std::exchange(other.folder_fd_, -1)),
        file_fd_(std::exchange(other.file_fd_, -1)) {}
  FolderLock& operator=(FolderLock&& other) noexcept;
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  ~FolderLock();

  bool held() const { return folder_fd_ >= 0 || file_fd_ >= 0; }

  // Takes the existing folder at once, or tells who holds it; never waits.
  // Fails only when no lock at all can be taken.
  static std::expected<FolderLock, FolderLockError> take(const std::filesystem::path& folder);

 private:
  void release();

  int folder_fd_ = -1;  // the folder, while locked
  int file_fd_ = -1;    // its `.lock`, while locked
};

}  // namespace harventa::core
