/*
 * Runs run_with in child processes and judges it by exit status and standard error. The RunRoutine
 * cases end before a window exists; those on RunWithWindow use a virtual display and temporary
 * user folders and end through the error of their set-up hook. In both groups an error text
 * carries observations, such as a stack size or folder mode, back to the parent.
 */
#include "run.hpp"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <harventa/testing/files.hpp>
#include <stdexcept>

#include "testing/virtual_display.hpp"

namespace harventa::app {
namespace {

// The set-up hook aborts, so a case that reaches it by mistake ends by a signal and fails the
// check for status 101.
RunHooks hooks_with(std::function<AppContext()> build) {
  return {[](AppHandle&, InvokeCall&) { return false; },
          [](AppHandle&, UriSchemeRequest, UriSchemeResponder) {},
          [](AppHandle&) -> std::expected<void, SetupError> {
            std::abort();  // set-up must never run in these cases
          },
          std::move(build)};
}

class RunRoutine : public testing::Test {
 protected:
  // The child is started as a new process that runs the test again up to its EXPECT_EXIT.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(RunRoutine, AFailingContextBuilderEndsWith101BeforeAnyWindow) {
  EXPECT_EXIT(
      run_with(hooks_with([]() -> AppContext { throw std::runtime_error("no version"); }), {}),
      testing::ExitedWithCode(101), "building the application context failed: no version");
}

TEST_F(RunRoutine, BuildsTheContextOnAThreadWithAnEightMibStack) {
  EXPECT_EXIT(run_with(hooks_with([]() -> AppContext {
                         pthread_attr_t attributes;
                         std::size_t size = 0;
                         // Asks for the actual attributes of the running thread, so the size
                         // reported is the one it was created with.
                         pthread_getattr_np(pthread_self(), &attributes);
                         pthread_attr_getstacksize(&attributes, &size);
                         throw std::runtime_error("stack " + std::to_string(size));
                       }),
                       {}),
              testing::ExitedWithCode(101), "stack 8388608");
}

TEST_F(RunRoutine, NamesTheContextThreadBeforeItBuilds) {
  EXPECT_EXIT(run_with(hooks_with([]() -> AppContext {
                         // Linux thread names hold at most 15 characters and a terminating null,
                         // so 16 bytes are enough.
                         char name[16] = {};
                         pthread_getname_np(pthread_self(), name, sizeof name);
                         throw std::runtime_error(std::string("thread ") + name);
                       }),
                       {}),
              testing::ExitedWithCode(101), "thread app-context");
}

TEST_F(RunRoutine, ADiagnosticToAClosedPipeDoesNotEndTheProgram) {
  // The child's standard error becomes a pipe that has no reader. Writing the failure message then
  // raises SIGPIPE, whose default action would kill the child; status 101 shows that the signal is
  // ignored. The message itself cannot reach the parent, so the status is what counts.
  EXPECT_EXIT(
      {
        int ends[2];
        if (pipe(ends) != 0 || close(ends[0]) != 0 || dup2(ends[1], STDERR_FILENO) < 0) {
          // A failed preparation ends by a signal and so cannot pass for the expected exit.
          std::abort();
        }
        run_with(hooks_with([]() -> AppContext { throw std::runtime_error("no version"); }), {});
      },
      testing::ExitedWithCode(101), "");
}

TEST_F(RunRoutine, WithoutADisplayTheShellFailsWithTheProgramsMessage) {
  // The variables are removed in the child only, so later tests keep their environment.
  EXPECT_EXIT(
      {
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        run_with(hooks_with(build_app_context), {});
      },
      testing::ExitedWithCode(101), "^error while running HARVENTA DESKTOP: cannot open a display");
}

// Runs the program's shell with `setup` on a display and in user folders of
// the test's own; set-up reports through its error, which ends the program.
class RunWithWindow : public RunRoutine {
 protected:
  // Leaves out the base set-up on purpose of the style: a re-run child would build its own display
  // and folder, and its paths would differ from those the parent expects.
  void SetUp() override {
    // Forked without re-running the test, so the child uses this display.
    GTEST_FLAG_SET(death_test_style, "fast");
    ASSERT_FALSE(display_.name().empty()) << "Xvfb did not start";
  }

  // Called inside EXPECT_EXIT, so the changed environment stays in the child.
  void run_on_display(SetupHook setup) {
    setenv("DISPLAY", display_.name().c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    setenv("XDG_DATA_HOME", data_home().c_str(), 1);
    setenv("XDG_CACHE_HOME", (folder_.path() / "cache").c_str(), 1);
    RunHooks hooks = hooks_with(build_app_context);
    hooks.setup = std::move(setup);
    run_with(std::move(hooks), {});
  }

  // Parent and forked child get the same path, which lets a test prepare the folder before the
  // launcher starts.
  std::filesystem::path data_home() const { return folder_.path() / "data"; }

 private:
  const VirtualDisplay display_;
  const test_support::TempFolder folder_;
};

TEST_F(RunWithWindow, AFailingSetUpEndsTheProgramOnceTheWindowExists) {
  EXPECT_EXIT(
      run_on_display([](AppHandle& app) -> std::expected<void, SetupError> {
        return std::unexpected(SetupError{"no data folder for " + app.context().config.identifier});
      }),
      testing::ExitedWithCode(101),
      "error while setting up HARVENTA DESKTOP: no data folder for com.harventa.desktop");
}

TEST_F(RunWithWindow, TheDataFolderIsPrivateBeforeTheWindowOpens) {
  const auto data_folder = data_home() / "com.harventa.desktop";
  std::filesystem::create_directories(data_folder);
  // Opens the folder to everyone first, so the test passes only if the launcher narrows an
  // existing folder, not just a new one.
  std::filesystem::permissions(data_folder, std::filesystem::perms::all);
  EXPECT_EXIT(run_on_display([](AppHandle& app) -> std::expected<void, SetupError> {
                struct stat info {};
                stat(app.data_folder().c_str(), &info);
                // The mask drops the file type bits. to_string writes decimal on both sides, so
                // 0700 appears as 448, and a mode left at 0777 would appear as 511.
                return std::unexpected(SetupError{app.data_folder().string() + " " +
                                                  std::to_string(info.st_mode & 0777)});
              }),
              testing::ExitedWithCode(101), data_folder.string() + " " + std::to_string(0700));
}

}  // namespace
}  // namespace harventa::app
