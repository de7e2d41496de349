#pragma once

#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>

namespace harventa::test_support {

// Runs `body` on a thread of its own whose private mount namespace has a
// small empty file system (a 1 MiB tmpfs) mounted on `folder`, which must
// exist; nobody else sees it, and it goes with the thread. Answers why it
// could not, for a skipped test (no permission to make a mount namespace or to
// mount), and `body` did not run then.
inline std::optional<std::string> run_on_small_file_system(const std::filesystem::path& folder,
                                                           const std::function<void()>& body) {
  std::optional<std::string> refused;
  std::thread([&] {
    const auto failed = [&](const char* step) {
      refused = std::string(step) + ": " + std::strerror(errno);
    };
    // A new mount namespace of this thread alone, whose mounts stay in it.
    if (::unshare(CLONE_NEWNS) != 0) return failed("cannot make a mount namespace");
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      return failed("cannot make the mounts private");
    }
    if (::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=1m") != 0) {
      return failed("cannot mount a tmpfs");
    }
    body();
  }).join();
  return refused;
}

// Writes a file into `folder` until its file system has no room left.
inline void fill_file_system(const std::filesystem::path& folder) {
  std::ofstream filler(folder / "filler", std::ios::binary);
  const std::string block(4096, '\0');
  while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {
  }
}

// While it lives, no file of this process grows past `bytes`: a write beyond
// fails with "File too large", where one on a full file system fails with "No
// space left on device". It needs no mount, and so no privilege.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    // The write fails instead of raising the signal that ends the process.
    saved_signal_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved_;
    limited.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, saved_signal_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  void (*saved_signal_)(int) = nullptr;
};

}  // namespace harventa::test_support
