#pragma once

#include <fcntl.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace harventa::test_support {

namespace small_file_system_detail {

inline void write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

inline bool write_proc_file(const char* path, const std::string& text) {
  const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  return written;
}

// In the forked child: a user namespace that maps this user to root, with a
// mount namespace of its own (or a mount namespace alone, for whoever may make
// one without), a tmpfs on `folder`, and `body`. Its failures go to `report`
// as records "F" file NUL line NUL message NUL; a refusal as "R" reason NUL;
// the end as "E". Never returns.
[[noreturn]] inline void run_child(int report, const std::filesystem::path& folder,
                                   const std::function<void()>& body, uid_t uid, gid_t gid) {
  const auto refuse = [&](const char* step) {
    write_all(report, std::string("R") + step + ": " + std::strerror(errno) + '\0');
    ::_exit(0);
  };
  if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0) {
    if (!write_proc_file("/proc/self/setgroups", "deny") ||
        !write_proc_file("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !write_proc_file("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
      refuse("cannot map the user into its namespace");
    }
  } else if (::unshare(CLONE_NEWNS) != 0) {
    refuse("cannot make a mount namespace");
  }
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    refuse("cannot make the mounts private");
  }
  if (::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=1m") != 0) {
    refuse("cannot mount a tmpfs");
  }
  std::string records;
  const auto failed = [&](const char* file, int line, const std::string& message) {
    records += 'F';
    records += file != nullptr ? file : "";
    records += '\0' + std::to_string(line) + '\0' + message + '\0';
  };
  testing::TestPartResultArray results;
  {
    testing::ScopedFakeTestPartResultReporter reporter(
        testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
    // An exception must not leave the child: it would go on as the test.
    try {
      body();
    } catch (const std::exception& error) {
      failed(__FILE__, __LINE__, std::string("the body threw: ") + error.what());
    } catch (...) {
      failed(__FILE__, __LINE__, "the body threw");
    }
  }
  for (int i = 0; i < results.size(); ++i) {
    const testing::TestPartResult& result = results.GetTestPartResult(i);
    if (result.failed()) failed(result.file_name(), result.line_number(), result.message());
  }
  write_all(report, records + 'E');
  ::_exit(0);
}

}  // namespace small_file_system_detail

// Runs `body` in a child process whose private mount namespace has a small
// empty file system (a 1 MiB tmpfs) mounted on `folder`, which must exist;
// nobody else sees it, and it goes with the child. The child enters a user
// namespace first, so no privilege is needed where user namespaces are
// allowed. The body's failed expectations count in the calling test. Answers
// why it could not, for a skipped test (no namespace or no mount), and `body`
// did not run then.
inline std::optional<std::string> run_on_small_file_system(const std::filesystem::path& folder,
                                                           const std::function<void()>& body) {
  int channel[2];
  if (::pipe2(channel, O_CLOEXEC) != 0) {
    return std::string("cannot make a pipe: ") + std::strerror(errno);
  }
  const uid_t uid = ::geteuid();
  const gid_t gid = ::getegid();
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(channel[0]);
    ::close(channel[1]);
    return std::string("cannot fork: ") + std::strerror(errno);
  }
  // A process with other threads cannot enter a new user namespace: the
  // forked child has one thread.
  if (child == 0) {
    ::close(channel[0]);
    small_file_system_detail::run_child(channel[1], folder, body, uid, gid);
  }
  ::close(channel[1]);
  std::string report;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(channel[0], buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    report.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(channel[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }

  std::string_view rest = report;
  const auto field = [&] {
    const std::size_t end = rest.find('\0');
    const std::string text(rest.substr(0, end));
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    return text;
  };
  bool ended = false;
  while (!rest.empty() && !ended) {
    const char kind = rest.front();
    rest.remove_prefix(1);
    if (kind == 'R') return field();
    if (kind == 'E') {
      ended = true;
    } else {
      const std::string file = field();
      const int line = std::stoi(field());
      ADD_FAILURE_AT(file.c_str(), line) << field();
    }
  }
  if (!ended || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    ADD_FAILURE() << "the body on the small file system did not end normally (status " << status
                  << ")";
  }
  return std::nullopt;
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
