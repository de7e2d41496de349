/*
 * Starts child processes with posix_spawn and collects how they ended. spawn_child sets up
 * descriptors and signals through SpawnSetup, builds the argument and environment arrays and
 * returns a pid, which then has to be reaped once: by wait_child, by wait_child_for when it yields
 * an end, or by reap_child_later. Both waits turn the raw status into a ChildEnd. Failed system
 * calls come back as a std::error_code.
 */
#include "platform/child_process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "harventa/core/platform/process_environment.hpp"
#include "harventa/core/platform/stop_signals.hpp"
#include "harventa/core/platform/system_error.hpp"

namespace harventa::core {
namespace {

// Ties the two spawn objects to a scope, so they are destroyed on each return path of spawn_child.
// Copying is deleted because two owners would destroy the same objects.
class SpawnSetup {
 public:
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions_);
    posix_spawnattr_init(&attributes_);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions_);
    posix_spawnattr_destroy(&attributes_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  // Returns 0 or an error number, and each step is skipped once one has failed. The child performs
  // the file actions in the order they are added here, so that order matters.
  int prepare(const ChildSpawn& spawn) {
    int result = posix_spawn_file_actions_addopen(&actions_, 0, "/dev/null", O_RDONLY, 0);
    if (result == 0 && spawn.quiet) {
      result = posix_spawn_file_actions_addopen(&actions_, 1, "/dev/null", O_WRONLY, 0);
      if (result == 0) result = posix_spawn_file_actions_adddup2(&actions_, 1, 2);
    }
    // With descriptor 7 to pass on, 7 is copied to 3 and everything from 4 up is closed, the
    // original 7 included. Closing first would leave nothing to copy.
    int first_closed = 3;
    if (result == 0 && spawn.pass_as_fd3 >= 0) {
      // dup2 onto itself clears close-on-exec as well
      result = posix_spawn_file_actions_adddup2(&actions_, spawn.pass_as_fd3, 3);
      first_closed = 4;
    }
    if (result == 0) result = posix_spawn_file_actions_addclosefrom_np(&actions_, first_closed);

    // Every signal at its default action but those the program was started ignoring.
    sigset_t defaults;
    sigset_t none;
    sigfillset(&defaults);
    const sigset_t ignored = signals_ignored_at_start();
    for (int signal = 1; signal < NSIG; ++signal) {
      // A signal taken out of the set is not reset, so being ignored carries over into the child.
      if (sigismember(&ignored, signal) == 1) sigdelset(&defaults, signal);
    }
    sigemptyset(&none);
    if (result == 0) result = posix_spawnattr_setsigdefault(&attributes_, &defaults);
    if (result == 0) result = posix_spawnattr_setsigmask(&attributes_, &none);
    if (result == 0) {
      // The set and the mask stored above take effect only with these flags.
      result =
          posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    }
    return result;
  }

  const posix_spawn_file_actions_t* actions() const { return &actions_; }
  const posix_spawnattr_t* attributes() const { return &attributes_; }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attributes_;
};

// The signal case is tested first, as WEXITSTATUS has a meaning only for a child that exited by
// itself.
ChildEnd child_end_from(int status) {
  if (WIFSIGNALED(status)) return {.signalled = true, .code = WTERMSIG(status)};
  return {.signalled = false, .code = WEXITSTATUS(status)};
}

}  // namespace

std::expected<pid_t, std::error_code> spawn_child(const ChildSpawn& spawn) {
  SpawnSetup setup;
  if (const int result = setup.prepare(spawn); result != 0) {
    return std::unexpected(std::error_code(result, std::system_category()));
  }
  std::vector<char*> argv;
  argv.reserve(spawn.argv.size() + 1);
  // The pointers refer to the strings in spawn, which outlive the call. argv[0] is not added here;
  // the caller supplies it as the first argument.
  for (const auto& argument : spawn.argv) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  // Kept in a local because envp points into its strings until the spawn returns.
  auto environment = environment_for_children();
  std::vector<char*> envp;
  envp.reserve(environment.size() + 1);
  for (auto& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);

  pid_t pid = 0;
  const int result = spawn.search_path ? posix_spawnp(&pid, spawn.program.c_str(), setup.actions(),
                                                      setup.attributes(), argv.data(), envp.data())
                                       : posix_spawn(&pid, spawn.program.c_str(), setup.actions(),
                                                     setup.attributes(), argv.data(), envp.data());
  // The spawn functions return the error number directly, so errno is not consulted.
  if (result != 0) return std::unexpected(std::error_code(result, std::system_category()));
  return pid;
}

std::expected<ChildEnd, std::error_code> wait_child(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    // A signal handler can interrupt the wait while the child still runs, so EINTR means trying
    // again.
    if (errno != EINTR) return std::unexpected(last_system_error());
  }
  return child_end_from(status);
}

std::expected<std::optional<ChildEnd>, std::error_code> wait_child_for(
    pid_t pid, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (true) {
    int status = 0;
    const pid_t ended = waitpid(pid, &status, WNOHANG);
    if (ended == pid) return child_end_from(status);
    if (ended < 0 && errno != EINTR) return std::unexpected(last_system_error());
    // Checked after waitpid, so even a limit of 0 polls once and notices a child that has already
    // ended.
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    // The polling step: an end is noticed up to about 10 ms late, and the limit can be overrun by
    // about as much.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// Returns at once and drops the result. The pid belongs to the thread from here on, so the caller
// must not wait for it as well.
void reap_child_later(pid_t pid) {
  std::thread([pid] { (void)wait_child(pid); }).detach();
}

std::string describe_child_end(const ChildEnd& end) {
  if (end.signalled) return "killed by signal " + std::to_string(end.code);
  return "exit code " + std::to_string(end.code);
}

}  // namespace harventa::core
