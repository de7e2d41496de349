/*
 * Takes folder locks from this process, from forked ones and through bind mounts, and checks who
 * is refused and which process the refusal names. A flock() lock belongs to one open of a file, so
 * a second take in the same process is refused just like one from another process. Tests that need
 * mounts run through run_on_small_file_system and are skipped when it returns a reason. Helper
 * processes are killed and waited for, since their locks last as long as their descriptors.
 */
#include "harventa/core/platform/folder_lock.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <harventa/testing/small_file_system.hpp>
#include <string>
#include <thread>

#include "testing/platform_test_support.hpp"

namespace harventa::core {
namespace {

using test_support::read_text_file;
using test_support::TempFolder;

// A process of its own that holds the folder until it is killed.
class OtherHolder {
 public:
  // Returns only after the child has reported its take through the pipe, so a test does not race
  // with the lock. A child whose take fails answers 'n' and waits to be killed all the same.
  explicit OtherHolder(const std::filesystem::path& folder) {
    int ready[2];
    if (::pipe(ready) != 0) throw std::runtime_error("pipe");
    pid_ = ::fork();
    if (pid_ == 0) {
      auto lock = FolderLock::take(folder);
      const char answer = lock ? 'y' : 'n';
      if (::write(ready[1], &answer, 1) != 1) ::_exit(1);
      // The child must not leave the constructor, or it would go on running the tests as a second
      // copy of this process.
      for (;;) ::pause();
    }
    ::close(ready[1]);
    char answer = 0;
    // The parent's write end is closed before this read, so a child that dies without an answer
    // ends it with 0 bytes instead of blocking it.
    held_ = ::read(ready[0], &answer, 1) == 1 && answer == 'y';
    ::close(ready[0]);
  }
  ~OtherHolder() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  // A copy's destructor would signal and wait for the same process a second time.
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
  // The holder is looked up by process, so a clash within one process names that process itself.
  EXPECT_EQ(second.error(), FolderLockError::held(::getpid()));
  EXPECT_EQ(describe_folder_lock_error(second.error()),
            "held by process " + std::to_string(::getpid()));

  *first = FolderLock();  // released
  // Assigning the empty lock closed the held descriptors, which frees the folder. The lock taken
  // here is a temporary and ends with the statement.
  EXPECT_TRUE(FolderLock::take(temp.path()).has_value());
}

// Whether another open of `path` is refused an exclusive lock on it.
bool lock_refused(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // LOCK_NB makes flock() return at once, and only EWOULDBLOCK counts as refused. A lock gained by
  // this probe ends with the close below.
  const bool refused = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return refused;
}

// Mounts `folder` again at `view`, read-only.
void mount_read_only_view(const std::filesystem::path& folder, const std::filesystem::path& view) {
  std::filesystem::create_directory(view);
  // Linux ignores MS_RDONLY while it makes a bind mount, so making the view read-only takes the
  // second, remounting call.
  ASSERT_EQ(::mount(folder.c_str(), view.c_str(), nullptr, MS_BIND, nullptr), 0)
      << std::strerror(errno);
  ASSERT_EQ(::mount(nullptr, view.c_str(), nullptr,
                    MS_REMOUNT | MS_BIND | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr),
            0)
      << std::strerror(errno);
}

TEST(FolderLock, LocksTheFolderAndItsLockFileWhereverItCan) {
  TempFolder temp;
  {
    auto lock = FolderLock::take(temp.path());
    ASSERT_TRUE(lock.has_value()) << describe_folder_lock_error(lock.error());
    EXPECT_TRUE(lock_refused(temp.path() / ".lock"));
    EXPECT_TRUE(lock_refused(temp.path()));
  }
  const auto mounts = temp.path() / "mounts";
  std::filesystem::create_directory(mounts);
  const auto refused = harventa::test_support::run_on_small_file_system(mounts, [&] {
    const auto folder = mounts / "data";
    const auto view = mounts / "read-only";
    std::filesystem::create_directory(folder);
    mount_read_only_view(folder, view);
    {
      auto lock = FolderLock::take(view);
      ASSERT_TRUE(lock.has_value()) << describe_folder_lock_error(lock.error());
      // The view cannot get a new `.lock`, so the take holds the folder alone. That lock is seen
      // through the writable path too, as both paths lead to the same inode.
      EXPECT_TRUE(lock_refused(folder));
      EXPECT_FALSE(std::filesystem::exists(folder / ".lock"));
    }
    // With `.lock` in place, the take through the view can open it read-only, and flock() needs no
    // more than that to lock it.
    std::ofstream(folder / ".lock").close();
    auto lock = FolderLock::take(view);
    ASSERT_TRUE(lock.has_value()) << describe_folder_lock_error(lock.error());
    EXPECT_TRUE(lock_refused(folder));
    EXPECT_TRUE(lock_refused(folder / ".lock"));
  });
  if (refused) GTEST_SKIP() << "the read-only folder: " << *refused;
}

// Limits the file system on `mounts` to the files it has and `more` others.
void allow_more_files(const std::filesystem::path& mounts, fsblkcnt_t more) {
  struct statvfs counts {};
  ASSERT_EQ(::statvfs(mounts.c_str(), &counts), 0) << std::strerror(errno);
  // Total less free is the number of inodes in use: with 12 in use and `more` at 16 the limit
  // becomes 28, and with `more` at 0 no further file can be made.
  const std::string limit = "nr_inodes=" + std::to_string(counts.f_files - counts.f_ffree + more);
  ASSERT_EQ(
      ::mount(nullptr, mounts.c_str(), nullptr, MS_REMOUNT | MS_NOSUID | MS_NODEV, limit.c_str()),
      0)
      << std::strerror(errno);
}

TEST(FolderLock, ATakeThroughOneViewOfTheFolderExcludesATakeThroughAnother) {
  TempFolder temp;
  const auto mounts = temp.path() / "mounts";
  std::filesystem::create_directory(mounts);
  const auto refused = harventa::test_support::run_on_small_file_system(mounts, [&] {
    const auto folder = mounts / "data";
    const auto read_only = mounts / "read-only";
    std::filesystem::create_directory(folder);
    mount_read_only_view(folder, read_only);
    // A file system out of files refuses `.lock` as a full one does: No space left on device.
    const auto no_room = [&] { allow_more_files(mounts, 0); };
    const auto nothing = [] {};
    // In each case one of the two takes can make `.lock` and the other cannot, so what shuts the
    // second out is the lock on the folder itself.
    const struct {
      const char* views;
      std::function<void()> before_first;
      std::filesystem::path first;
      std::filesystem::path second;
    } cases[] = {
        {"read-only, then writable", nothing, read_only, folder},
        {"writable, then read-only", nothing, folder, read_only},
        {"without room for .lock, then with room", no_room, folder, folder},
    };
    for (const auto& views : cases) {
      SCOPED_TRACE(views.views);
      // A `.lock` left by an earlier case could be opened by the next first take, which would then
      // no longer run without one.
      std::filesystem::remove(folder / ".lock");
      views.before_first();
      const OtherHolder first(views.first);
      // Raised only once the first holder has reported, so that in the last case the first take
      // finds no room and the second has it. It also lifts the limit again for whatever follows.
      allow_more_files(mounts, 16);
      if (!first.held()) {
        // Recorded without leaving the callback, so the remaining cases still run; the holder ends
        // with each round.
        ADD_FAILURE() << "the first take failed";
        continue;
      }
      const auto second = FolderLock::take(views.second);
      if (second) {
        ADD_FAILURE() << "the second take held the folder too";
        continue;
      }
      EXPECT_EQ(second.error(), FolderLockError::held(first.pid()));
    }
  });
  if (refused) GTEST_SKIP() << "the views of the folder: " << *refused;
}

TEST(FolderLock, NamesAnotherProcessThatHoldsItAndIsFreeOnceThatEnds) {
  TempFolder temp;
  // The optional lets the test end the holder midway, while an assertion that returns early still
  // kills it.
  std::optional<OtherHolder> other(std::in_place, temp.path());
  ASSERT_TRUE(other->held());
  const auto taken = FolderLock::take(temp.path());
  ASSERT_FALSE(taken.has_value());
  EXPECT_EQ(taken.error(), FolderLockError::held(other->pid()));
  // The destructor waits for the killed child, so its descriptors are closed before the next take.
  other.reset();
  EXPECT_TRUE(FolderLock::take(temp.path()).has_value());
}

// A spawn returns while its child is still in exec, holding a copy of every
// descriptor; the child closes those marked close-on-exec before it takes its
// program's name.
void wait_until_it_runs(pid_t child, const std::string& program) {
  const auto name = "/proc/" + std::to_string(child) + "/comm";
  // Looks up to 1000 times, 10 ms apart, so for about ten seconds, and then returns without
  // reporting a failure. The kernel cuts this name to 15 characters, so a longer `program` would
  // not match.
  for (int look = 0; look < 1000 && read_text_file(name) != program + "\n"; ++look) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

TEST(FolderLock, IsNotKeptByAChildProgramStartedWhileItIsHeld) {
  TempFolder temp;
  auto lock = FolderLock::take(temp.path());
  ASSERT_TRUE(lock.has_value());
  pid_t child = -1;
  const char* argv[] = {"sleep", "60", nullptr};
  // No file actions are given, so the child keeps whatever descriptors are not marked
  // close-on-exec.
  ASSERT_EQ(::posix_spawnp(&child, "sleep", nullptr, nullptr, const_cast<char**>(argv), environ),
            0);
  wait_until_it_runs(child, "sleep");
  *lock = FolderLock();
  // Taken while the child still runs but judged after it is killed, so a failed check leaves no
  // process behind.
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
