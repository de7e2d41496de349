/*
 * Replaces xdg-open with shell scripts found through PATH and checks what LinuxPlatform::open_url
 * hands them, refuses, reports and logs. XdgOpenStub covers openers that end at once, leaving a
 * record file that exists only if the stub ran. The last test writes its own script, which keeps
 * running until told to stop, to follow the path where the wait runs out and the process is reaped
 * later.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "harventa/core/platform/linux_platform.hpp"
#include "testing/platform_test_support.hpp"

namespace harventa::core {
namespace {

using test_support::read_text_file;
using test_support::ScopedEnv;
using test_support::TempFolder;

// Puts a recording `xdg-open` first on PATH: it writes its arguments, its
// standard input and whether it inherited `watched_fd`, then exits with `exit_code`.
class XdgOpenStub {
 public:
  // The old PATH stays behind the stub's folder because the script itself needs programs such as
  // readlink.
  XdgOpenStub(int exit_code, int watched_fd)
      : path_("PATH", temp_.path().string() + ":" + std::getenv("PATH")) {
    const auto record = (temp_.path() / "record").string();
    // Brackets around each argument show where it begins and ends: an address split in two would
    // be recorded as "[a][b]". Standard input and the watched descriptor are read from
    // /proc/$$/fd, the shell's own open files.
    test_support::write_text_file(temp_.path() / "xdg-open",
                                  "#!/bin/sh\n"
                                  "for arg in \"$@\"; do printf '[%s]' \"$arg\" >> '" +
                                      record +
                                      "'; done\n"
                                      "printf ' stdin=%s' \"$(readlink /proc/$$/fd/0)\" >> '" +
                                      record +
                                      "'\n"
                                      "if [ -e /proc/$$/fd/" +
                                      std::to_string(watched_fd) +
                                      " ]; then printf ' leaked' >> '" + record +
                                      "'; fi\n"
                                      "exit " +
                                      std::to_string(exit_code) + "\n");
    chmod((temp_.path() / "xdg-open").c_str(), 0755);
  }

  // Empty when the stub was never started, which is how the refusal test knows that nothing ran.
  std::optional<std::string> record() const { return read_text_file(temp_.path() / "record"); }
  const std::filesystem::path& folder() const { return temp_.path(); }

 private:
  // Must stay declared before path_, whose initializer puts this folder on PATH.
  TempFolder temp_;
  ScopedEnv path_;
};

class OpenUrl : public testing::Test {
 protected:
  void SetUp() override { watched_fd_ = open("/dev/null", O_RDONLY); }  // inheritable on purpose
  void TearDown() override { close(watched_fd_); }
  int watched_fd_ = -1;
  const LinuxPlatform platform_;
};

TEST_F(OpenUrl, HandsHttpsAndLoopbackAddressesToXdgOpenAsOneArgument) {
  // The first address is full of shell syntax; ${IFS} stands in for a space, so a shell that
  // evaluated it would run touch. It has to arrive unchanged as a single argument.
  for (const std::string url : {"https://harventa.example/p?q=1&r=$(touch${IFS}x);'\"`",
                                "http://127.0.0.1:48217/callback?code=abc"}) {
    XdgOpenStub stub(0, watched_fd_);
    const auto opened = platform_.open_url(url);
    ASSERT_TRUE(opened.has_value()) << describe_platform_error(opened.error());
    // Comparing the whole record also proves that the descriptor was not inherited, since "
    // leaked" would follow the standard input.
    EXPECT_EQ(stub.record(), "[" + url + "] stdin=/dev/null");
    EXPECT_FALSE(std::filesystem::exists(stub.folder() / "x"));
  }
}

TEST_F(OpenUrl, RefusesOtherAddressesAndStartsNothing) {
  for (const char* url : {"http://harventa.example/", "http://localhost:8080/", "ftp://host/file",
                          "file:///etc/passwd", "-https://x", "https://a b", ""}) {
    XdgOpenStub stub(0, watched_fd_);
    const auto opened = platform_.open_url(url);
    ASSERT_FALSE(opened.has_value()) << url;
    EXPECT_EQ(describe_platform_error(opened.error()),
              "open_url failed: only https or loopback http addresses");
    EXPECT_EQ(stub.record(), std::nullopt) << url;
  }
}

// Each failure is also one line on standard error with the reason, never the address.
TEST_F(OpenUrl, ReportsAFailingOrMissingOpenerAndLogsTheReason) {
  const std::string url = "https://harventa.example/p?state=abc";
  struct Case {
    int exit_code;  // -1: no xdg-open on PATH
    std::string error;
    std::string logged;
  };
  // Exit codes 4 and 3 differ only in the hint: 3 is the code for no browser found and adds it to
  // the log line, but not to the returned error.
  const Case cases[] = {
      {4, "xdg-open failed: exit code 4",
       "[harventa] the browser cannot be opened: xdg-open failed: exit code 4\n"},
      {3, "xdg-open failed: exit code 3",
       "[harventa] the browser cannot be opened: xdg-open failed: exit code 3 (no browser found; "
       "outside a desktop, BROWSER names one)\n"},
      {-1, "xdg-open failed: cannot start: No such file or directory",
       "[harventa] the browser cannot be opened: xdg-open failed: cannot start: No such file or "
       "directory\n"},
  };
  for (const Case& c : cases) {
    // Only one of stub and path is filled in each pass, so PATH either starts with the stub's
    // folder or consists of an empty folder where the lookup finds nothing.
    std::optional<XdgOpenStub> stub;
    TempFolder empty;
    std::optional<ScopedEnv> path;
    if (c.exit_code >= 0) {
      stub.emplace(c.exit_code, watched_fd_);
    } else {
      path.emplace("PATH", empty.path().string());
    }
    // The capture encloses just the call, so the exact comparison below sees only what open_url
    // wrote.
    testing::internal::CaptureStderr();
    const auto opened = platform_.open_url(url);
    const std::string logged = testing::internal::GetCapturedStderr();
    ASSERT_FALSE(opened.has_value());
    EXPECT_EQ(describe_platform_error(opened.error()), c.error);
    EXPECT_EQ(logged, c.logged);
  }
}

// An opener that keeps running (a browser in the foreground) counts as opened
// once the wait is over, and is reaped when it ends: no zombie is left.
TEST_F(OpenUrl, CountsALingeringOpenerAsOpenedAndReapsItLater) {
  // The script writes its process id, so the test can watch it under /proc, and ends only once
  // "go" exists.
  TempFolder stub;
  const auto pid_file = stub.path() / "pid";
  const auto go = stub.path() / "go";
  test_support::write_text_file(stub.path() / "xdg-open",
                                "#!/bin/sh\necho $$ > '" + pid_file.string() + "'\nwhile [ ! -e '" +
                                    go.string() + "' ]; do sleep 0.05; done\n");
  chmod((stub.path() / "xdg-open").c_str(), 0755);
  const ScopedEnv path("PATH", stub.path().string() + ":" + std::getenv("PATH"));

  // The script cannot end before "go" is written, so these 300 milliseconds always run out and
  // open_url has to return with the opener still running.
  const LinuxPlatform platform(LinuxPlatformOptions{.opener_wait = std::chrono::milliseconds(300)});
  const auto opened = platform.open_url("https://harventa.example/");
  ASSERT_TRUE(opened.has_value()) << describe_platform_error(opened.error());
  // On a slow machine the shell may not have written its pid yet.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  std::optional<std::string> pid;
  // The closing newline shows that the id is complete; without it "12" could be read while "1234"
  // is being written. A file that does not exist yet counts as empty and is tried again.
  while (!(pid = read_text_file(pid_file)).value_or("").ends_with('\n') &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(pid.has_value());
  const auto proc = std::filesystem::path("/proc") / pid->substr(0, pid->find('\n'));
  // Still there because "go" has not been written; otherwise its absence later would prove
  // nothing.
  ASSERT_TRUE(std::filesystem::exists(proc));

  test_support::write_text_file(go, "");
  const auto reaped_by = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // An ended process keeps its /proc entry until its parent waits for it, so the entry goes away
  // only after the reaping.
  while (std::filesystem::exists(proc) && std::chrono::steady_clock::now() < reaped_by) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_FALSE(std::filesystem::exists(proc))
      << "not reaped: " << read_text_file(proc / "stat").value_or("");
}

}  // namespace
}  // namespace harventa::core
