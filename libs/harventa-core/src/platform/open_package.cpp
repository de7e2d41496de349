#include <fcntl.h>
#include <sys/mman.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <stop_token>
#include <system_error>
#include <thread>
#include <vector>

#include "harventa/core/hash.hpp"
#include "harventa/core/platform/linux_platform.hpp"
#include "harventa/core/platform/system_error.hpp"
#include "harventa/core/platform/unique_fd.hpp"
#include "platform/child_process.hpp"

namespace harventa::core {
namespace {

constexpr std::size_t kCopyPiece = 4 * 1024 * 1024;
constexpr std::size_t kHashPiece = 1024 * 1024;

PlatformError copy_error(int error) {
  return PlatformError::failed("copy package", errno_text(error));
}

PlatformError hash_error(int error) {
  return PlatformError::failed("hash package", errno_text(error));
}

// How far the copy has come, shared by the thread that copies and the one
// that hashes.
struct CopyProgress {
  std::mutex mutex;
  std::condition_variable changed;
  std::uint64_t copied = 0;
  bool ended = false;
  int error = 0;  // the copy's errno, when it ended in a failure
};

// Copies the package into the in-memory file inside the kernel, piece by
// piece, until the end of the package or a stop.
void copy_pieces(std::stop_token stop, int from, int to, CopyProgress& progress) {
  while (!stop.stop_requested()) {
    const ssize_t sent = sendfile(to, from, nullptr, kCopyPiece);
    if (sent < 0 && errno == EINTR) continue;
    const int error = sent < 0 ? errno : 0;
    std::lock_guard lock(progress.mutex);
    if (sent > 0) {
      progress.copied += static_cast<std::uint64_t>(sent);
    } else {
      progress.ended = true;
      progress.error = error;
    }
    progress.changed.notify_one();
    if (sent <= 0) return;
  }
}

// Copies the package into a sealed in-memory file and hashes the copy:
// whatever happens to the file on disk, the copy's bytes are the ones hashed
// and the ones run. The kernel copies on a second thread while this one
// hashes what is already copied; nothing else holds the in-memory file until
// it is sealed. The package is read only by the copy, so its read errors are
// the hashing step's.
std::expected<Sha256Digest, PlatformError> copy_sealed(int from, int to) {
  CopyProgress progress;
  std::jthread copier;
  try {
    copier = std::jthread(copy_pieces, from, to, std::ref(progress));
  } catch (const std::system_error& error) {
    return std::unexpected(PlatformError::failed("copy package", error.what()));
  }
  Sha256 state = sha256_new();
  std::vector<std::uint8_t> buffer(kHashPiece);
  std::uint64_t hashed = 0;
  for (;;) {
    std::unique_lock lock(progress.mutex);
    progress.changed.wait(lock, [&] { return progress.copied > hashed || progress.ended; });
    const std::uint64_t copied = progress.copied;
    if (copied == hashed) {
      if (progress.error != 0) return std::unexpected(hash_error(progress.error));
      break;
    }
    lock.unlock();
    if (auto read = sha256_update_from_file(state, to, hashed, copied, buffer); !read) {
      return std::unexpected(PlatformError::failed("hash package", read.error().message()));
    }
  }
  copier.join();
  if (fcntl(to, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0 ||
      lseek(to, 0, SEEK_SET) != 0) {
    return std::unexpected(copy_error(errno));
  }
  return sha256_finish(std::move(state));
}

}  // namespace

std::expected<PackageOutcome, PlatformError> LinuxPlatform::open_package(
    const std::filesystem::path& package, const Sha256Digest& expected) const {
  const UniqueFd file(open(package.c_str(), O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
  if (file.get() < 0) {
    return std::unexpected(PlatformError::failed("open package", errno_text(errno)));
  }
  struct stat info {};
  if (fstat(file.get(), &info) != 0) {
    return std::unexpected(PlatformError::failed("open package", errno_text(errno)));
  }
  if (!S_ISREG(info.st_mode)) {
    return std::unexpected(PlatformError::failed("open package", "not a regular file"));
  }

  const UniqueFd copy(memfd_create("harventa-package", MFD_CLOEXEC | MFD_ALLOW_SEALING));
  if (copy.get() < 0) return std::unexpected(copy_error(errno));
  const auto digest = copy_sealed(file.get(), copy.get());
  if (!digest) return std::unexpected(digest.error());
  if (!digest_equals(*digest, expected)) return PackageOutcome{PackageOutcome::HashMismatch{}};

  // The child runs the copy through its own descriptor 3; a "#!" interpreter
  // opens the same path, which is why the descriptor must survive the exec.
  const auto pid = spawn_child({.program = "/proc/self/fd/3",
                                .argv = {package.filename().string()},
                                .pass_as_fd3 = copy.get()});
  if (!pid) {
    return std::unexpected(
        PlatformError::failed("run package", "cannot start: " + pid.error().message()));
  }
  const auto end = wait_child(*pid);
  if (!end)
    return std::unexpected(PlatformError::failed("run package", "wait: " + end.error().message()));
  if (end->signalled)
    return std::unexpected(PlatformError::failed("run package", describe_child_end(*end)));
  return PackageOutcome{PackageOutcome::Exited{static_cast<std::uint32_t>(end->code)}};
}

}  // namespace harventa::core
