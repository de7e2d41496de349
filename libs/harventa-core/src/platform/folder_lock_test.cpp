#include "harventa/core/platform/folder_lock.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <harventa/testing/small_file_system.hpp>

#include "testing/platform_test_support.hpp"

namespace harventa::core {
namespace {

using test_support::TempFolder;

// A process of its own that holds the folder until it is killed.
class OtherHolder {
 public:
  explicit OtherHolder(const std::filesystem::path& folder) {
    int ready[2];
    if (::pipe(ready) != 0) throw std::runtime_error("pipe");
    pid_ = ::fork();
    if (pid_ == 0) {
      auto lock = FolderLock::take(folder);
      const char answer = lock ? 'y' : 'n';
      if (::write(ready[1], &answer, 1) != 1) ::_exit(1);
      for (;;) ::pause();
    }
    ::close(ready[1]);
    char answer = 0;
    held_ = ::read(ready[0], &answer, 1) == 1 && answer == 'y';
    ::close(ready[0]);
  }
  ~OtherHolder() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  OtherHolder(const OtherHolder&) = delete;
  OtherHolder& operator=(const OtherHolder&) = delete;

  pid_t pid() const { return pid_; }
  bool held() const { return held_; }

 private:
  pid_t pid_ = -1;
  bool held_ = false;
};

TEST(FolderLock, IsHeldByOneOpenAtATimeAndNamesTheProcessThatHoldsIt) {
  TempFolder temp;
  auto first = FolderLock::take(temp.path());
  ASSERT_TRUE(first.has_value()) << describe_folder_lock_error(first.error());
  EXPECT_TRUE(first->held());
  const auto second = FolderLock::take(temp.path());
  ASSERT_FALSE(second.has_value());
  EXPECT_EQ(second.error(), FolderLockError::held(::getpid()));
  EXPECT_EQ(describe_folder_lock_error(second.error()),
            "held by process " + std::to_string(::getpid()));

  *first = FolderLock();  // released
  EXPECT_TRUE(FolderLock::take(temp.path()).has_value());
}

// Whether another open of `path` is refused an exclusive lock on it.
bool lock_refused(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool refused = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return refused;
}

TEST(FolderLock, LocksAFileInAFolderThatCanBeWrittenAndOnlyAReadOnlyFolderItself) {
  TempFolder temp;
  {
    auto lock = FolderLock::take(temp.path());
    ASSERT_TRUE(lock.has_value()) << describe_folder_lock_error(lock.error());
    EXPECT_TRUE(lock_refused(temp.path() / ".lock"));
    EXPECT_FALSE(lock_refused(temp.path()));
  }
  const auto read_only = temp.path() / "read-only";
  std::filesystem::create_directory(read_only);
  const auto refused = harventa::test_support::run_on_small_file_system(read_only, [&] {
    const auto folder = read_only / "data";
    std::filesystem::create_directory(folder);
    ASSERT_EQ(::mount(nullptr, read_only.c_str(), nullptr,
                      MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr),
              0)
        << std::strerror(errno);
    auto lock = FolderLock::take(folder);
    ASSERT_TRUE(lock.has_value()) << describe_folder_lock_error(lock.error());
    EXPECT_TRUE(lock_refused(folder));
    EXPECT_FALSE(std::filesystem::exists(folder / ".lock"));
  });
  if (refused) GTEST_SKIP() << "the read-only folder: " << *refused;
}

TEST(FolderLock, NamesAnotherProcessThatHoldsItAndIsFreeOnceThatEnds) {
  TempFolder temp;
  std::optional<OtherHolder> other(std::in_place, temp.path());
  ASSERT_TRUE(other->held());
  const auto taken = FolderLock::take(temp.path());
  ASSERT_FALSE(taken.has_value());
  EXPECT_EQ(taken.error(), FolderLockError::held(other->pid()));
  other.reset();
  EXPECT_TRUE(FolderLock::take(temp.path()).has_value());
}

TEST(FolderLock, IsNotKeptByAChildProgramStartedWhileItIsHeld) {
  TempFolder temp;
  auto lock = FolderLock::take(temp.path());
  ASSERT_TRUE(lock.has_value());
  pid_t child = -1;
  const char* argv[] = {"sleep", "60", nullptr};
  ASSERT_EQ(::posix_spawnp(&child, "sleep", nullptr, nullptr, const_cast<char**>(argv), environ),
            0);
  *lock = FolderLock();
  const auto again = FolderLock::take(temp.path());
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  EXPECT_TRUE(again.has_value()) << describe_folder_lock_error(again.error());
}

TEST(FolderLock, ReportsAFolderThatCannotBeOpened) {
  TempFolder temp;
  const auto missing = temp.path() / "missing";
  const auto taken = FolderLock::take(missing);
  ASSERT_FALSE(taken.has_value());
  EXPECT_EQ(describe_folder_lock_error(taken.error()),
            missing.string() + ": No such file or directory");
}

}  // namespace
}  // namespace harventa::core
