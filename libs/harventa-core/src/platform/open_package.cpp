#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <span>

#include "harventa/core/hash.hpp"
#include "harventa/core/platform/linux_platform.hpp"
#include "harventa/core/platform/system_error.hpp"
#include "harventa/core/platform/unique_fd.hpp"
#include "platform/child_process.hpp"

namespace harventa::core {
namespace {

PlatformError copy_error(int error) {
  return PlatformError::failed("copy package", errno_text(error));
}

// Copies the package into a sealed in-memory file, hashing each piece as it
// is written: whatever happens to the file on disk, the copy's bytes are the
// ones hashed and the ones run. The package is read only here, so its read
// errors are the hashing step's.
std::expected<Sha256Digest, PlatformError> copy_sealed(int from, int to) {
  Sha256 state = sha256_new();
  std::array<std::uint8_t, 65'536> buffer{};
  while (true) {
    const ssize_t got = read(from, buffer.data(), buffer.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(PlatformError::failed("hash package", errno_text(errno)));
    }
    if (got == 0) break;
    sha256_update(state, std::span(buffer.data(), static_cast<std::size_t>(got)));
    for (ssize_t put = 0; put < got;) {
      const ssize_t wrote = write(to, buffer.data() + put, static_cast<std::size_t>(got - put));
      if (wrote < 0) {
        if (errno == EINTR) continue;
        return std::unexpected(copy_error(errno));
      }
      put += wrote;
    }
  }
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
