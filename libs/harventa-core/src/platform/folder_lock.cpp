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

// The file in a folder that can be written on which its lock is taken.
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

// The lock file of the folder, open for writing (made when missing), or the
// folder itself where that cannot be: an exclusive flock on NFS needs a
// descriptor open for writing, which a folder never has.
int open_lock_target(const std::filesystem::path& folder) {
  const int file = ::open((folder / kLockFileName).c_str(),
                          O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
  if (file >= 0) return file;
  return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

FolderLock::~FolderLock() {
  if (fd_ >= 0) ::close(fd_);
}

std::expected<FolderLock, FolderLockError> FolderLock::take(const std::filesystem::path& folder) {
  const int fd = open_lock_target(folder);
  if (fd < 0)
    return std::unexpected(FolderLockError::failed(folder.string() + ": " + errno_text(errno)));
  FolderLock lock(fd);
  int result = 0;
  do {
    result = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  if (result == 0) return lock;
  if (errno == EWOULDBLOCK) return std::unexpected(FolderLockError::held(lock_holder(fd)));
  return std::unexpected(FolderLockError::failed(folder.string() + ": " + errno_text(errno)));
}

}  // namespace harventa::core
