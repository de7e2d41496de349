#include "harventa/core/platform/folder_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <sstream>
#include <vector>

#include "harventa/core/platform/file_io.hpp"
#include "harventa/core/platform/system_error.hpp"

namespace harventa::core {
namespace {

// The file in the folder locked beside it.
constexpr const char* kLockFileName = ".lock";
// /proc/locks has a line of about 60 bytes for each lock of the machine.
constexpr std::size_t kLocksLimit = 16 * 1024 * 1024;

struct LockEntry {
  pid_t process;
  std::string device;  // "<major>:<minor>" in hexadecimal, of the file system
  std::string inode;
};

// The exclusive flock() locks that /proc/locks lists, waiters left out.
std::vector<LockEntry> exclusive_flocks() {
  std::vector<LockEntry> entries;
  std::istringstream locks(read_file_limited("/proc/locks", kLocksLimit).value_or(""));
  for (std::string line; std::getline(locks, line);) {
    std::istringstream fields(line);
    std::string number, type, mode, access, file;
    pid_t process = 0;
    if (!(fields >> number >> type) || type == "->") continue;
    if (!(fields >> mode >> access >> process >> file)) continue;
    const auto inode_at = file.rfind(':');
    if (type != "FLOCK" || access != "WRITE" || process <= 0 || inode_at == std::string::npos) {
      continue;
    }
    entries.push_back({process, file.substr(0, inode_at), file.substr(inode_at + 1)});
  }
  return entries;
}

// Whether one of the process's open files is the file `locked` describes.
bool has_open(pid_t process, const struct stat& locked) {
  std::error_code error;
  const std::filesystem::path fds = "/proc/" + std::to_string(process) + "/fd";
  for (std::filesystem::directory_iterator entry(fds, error), end; !error && entry != end;
       entry.increment(error)) {
    struct stat open_file {};
    if (::stat(entry->path().c_str(), &open_file) == 0 && open_file.st_dev == locked.st_dev &&
        open_file.st_ino == locked.st_ino) {
      return true;
    }
  }
  return false;
}

// The process that holds the lock on the file open as `fd`. /proc/locks names
// the file system's own device, which some (btrfs) report otherwise to
// stat(): a process that has the file open confirms a lock of the same inode.
std::optional<pid_t> lock_holder(int fd) {
  struct stat locked {};
  if (::fstat(fd, &locked) != 0) return std::nullopt;
  char device[32];
  std::snprintf(device, sizeof device, "%02x:%02x", major(locked.st_dev), minor(locked.st_dev));
  const std::string inode = std::to_string(locked.st_ino);
  std::optional<pid_t> same_device;
  for (const auto& entry : exclusive_flocks()) {
    if (entry.inode != inode) continue;
    if (has_open(entry.process, locked)) return entry.process;
    if (entry.device == device && !same_device) same_device = entry.process;
  }
  return same_device;
}

// `.lock` in the folder open as `folder`: for writing, made when missing, or
// read-only where that cannot be (a folder that cannot be written, or has no
// room for it) and it exists. -1 and errno of the first open when neither.
int open_lock_file(int folder) {
  const int file =
      ::openat(folder, kLockFileName, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
  if (file >= 0) return file;
  const int error = errno;
  const int read_only = ::openat(folder, kLockFileName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (read_only >= 0) return read_only;
  errno = error;
  return -1;
}

// Locks the file open as `fd` at once: 0, or why not (EWOULDBLOCK: another
// holds it).
int lock_at_once(int fd) {
  int result = 0;
  do {
    result = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  return result == 0 ? 0 : errno;
}

void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

std::string describe_folder_lock_error(const FolderLockError& error) {
  switch (error.kind) {
    case FolderLockError::Kind::Held:
      return error.holder ? "held by process " + std::to_string(*error.holder)
                          : "held by another process";
    case FolderLockError::Kind::Failed:
      return error.detail;
  }
  return {};
}

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept {
  if (this != &other) {
    release();
    folder_fd_ = std::exchange(other.folder_fd_, -1);
    file_fd_ = std::exchange(other.file_fd_, -1);
  }
  return *this;
}

FolderLock::~FolderLock() { release(); }

void FolderLock::release() {
  close_fd(folder_fd_);
  close_fd(file_fd_);
}

std::expected<FolderLock, FolderLockError> FolderLock::take(const std::filesystem::path& folder) {
  FolderLock lock;
  lock.folder_fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (lock.folder_fd_ < 0) {
    return std::unexpected(FolderLockError::failed(folder.string() + ": " + errno_text(errno)));
  }
  // The folder first: a start that finds it held makes no `.lock` in it.
  const int folder_error = lock_at_once(lock.folder_fd_);
  if (folder_error == EWOULDBLOCK) {
    return std::unexpected(FolderLockError::held(lock_holder(lock.folder_fd_)));
  }
  lock.file_fd_ = open_lock_file(lock.folder_fd_);
  const int file_error = lock.file_fd_ < 0 ? errno : lock_at_once(lock.file_fd_);
  if (file_error == EWOULDBLOCK) {
    return std::unexpected(FolderLockError::held(lock_holder(lock.file_fd_)));
  }
  if (folder_error != 0 && file_error != 0) {
    return std::unexpected(
        FolderLockError::failed(folder.string() + ": " + errno_text(folder_error) + "; " +
                                (folder / kLockFileName).string() + ": " + errno_text(file_error)));
  }
  // Only what is locked stays open.
  if (folder_error != 0) close_fd(lock.folder_fd_);
  if (file_error != 0) close_fd(lock.file_fd_);
  return lock;
}

}  // namespace harventa::core
