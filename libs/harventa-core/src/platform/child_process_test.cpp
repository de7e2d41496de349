#include "platform/child_process.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "harventa/core/platform/process_environment.hpp"
#include "harventa/core/platform/stop_signals.hpp"
#include "testing/platform_test_support.hpp"

namespace harventa::core {
namespace {

using test_support::read_text_file;
using test_support::TempFolder;

struct StartCase {
  const char* name;
  bool hang_up_ignored;                 // the program was started so, as under nohup
  std::uint64_t expected_ignored_mask;  // the child's SigIgn of the standard signals
};

// The signals of a "SigBlk:" or "SigIgn:" line of /proc/<pid>/status, the
// standard ones only: the C library keeps two real-time signals of its own.
std::uint64_t standard_signals(const std::string& status, const std::string& field) {
  const auto at = status.find(field + ":\t");
  if (at == std::string::npos) return ~std::uint64_t{0};
  constexpr std::uint64_t kStandard = (std::uint64_t{1} << 31) - 1;
  return std::stoull(status.substr(at + field.size() + 2, 16), nullptr, 16) & kStandard;
}

// Starts the program afresh: every signal at its default action, but SIGHUP
// ignored when asked.
void start_like_a_program(bool hang_up_ignored) {
  for (int signal = 1; signal < NSIG; ++signal) ::signal(signal, SIG_DFL);
  if (hang_up_ignored) ::signal(SIGHUP, SIG_IGN);
}

// Run in a process of its own; the exit status tells which check failed.
int child_finds_what_the_program_was_started_with(const StartCase& start,
                                                  const std::filesystem::path& record) {
  start_like_a_program(start.hang_up_ignored);
  ::setenv("HVT_CHILD_SET", "as started", 1);
  ::unsetenv("HVT_CHILD_UNSET");
  catch_stop_signals();
  // What the program's own libraries are given and do after the start.
  set_variable_for_this_process("HVT_CHILD_SET", "for this process");
  set_variable_for_this_process("HVT_CHILD_UNSET", "for this process");
  ::signal(SIGPIPE, SIG_IGN);
  if (std::getenv("HVT_CHILD_SET") != std::string("for this process")) return 1;

  const std::string script =
      "printf '%s|%s\\n' \"${HVT_CHILD_SET-none}\" \"${HVT_CHILD_UNSET-none}\" >'" +
      record.string() + "'; cat /proc/self/status >>'" + record.string() + "'";
  const auto pid = spawn_child({.program = "/bin/sh", .argv = {"sh", "-c", script}});
  if (!pid) return 2;
  const auto end = wait_child(*pid);
  if (!end || end->signalled || end->code != 0) return 3;
  const std::string found = read_text_file(record).value_or("");
  if (!found.starts_with("as started|none\n")) return 4;
  if (standard_signals(found, "SigBlk") != 0) return 5;
  if (standard_signals(found, "SigIgn") != start.expected_ignored_mask) return 6;
  return 0;
}

TEST(ChildProcess, GetsTheEnvironmentAndSignalsTheProgramWasStartedWith) {
  for (const StartCase& start :
       {StartCase{"plain", false, 0}, StartCase{"under nohup", true, 1 << (SIGHUP - 1)}}) {
    TempFolder folder;
    EXPECT_EXIT(
        std::exit(child_finds_what_the_program_was_started_with(start, folder.path() / "record")),
        testing::ExitedWithCode(0), "")
        << start.name;
  }
}

}  // namespace
}  // namespace harventa::core
