/*
 * Runs run_with in child processes and checks the exit status and the text on standard error when
 * the context builder, the shell or the set-up hook fails. A builder that throws also serves as a
 * probe: its message carries what it saw on the context thread out of the child.
 */
#include "lib/run.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

#include "testing/virtual_display.hpp"

namespace harventa::app {
namespace {

// Only the context builder varies between the cases. If set-up did run, abort would end the child
// by a signal, which ExitedWithCode(101) does not accept.
RunHooks hooks_with(std::function<AppContext()> build) {
  return {[](AppHandle&, InvokeCall&) { return false; },
          [](AppHandle&, UriSchemeRequest, UriSchemeResponder) {},
          [](AppHandle&) -> std::expected<void, std::string> {
            std::abort();  // set-up must never run in these cases
          },
          std::move(build)};
}

class RunRoutine : public testing::Test {
 protected:
  // The threadsafe style starts the test binary afresh for the child instead of continuing from a
  // bare fork.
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
                         // Reads the attributes of the running thread, not the defaults. The
                         // expected 8388608 is 8 * 1024 * 1024.
                         pthread_getattr_np(pthread_self(), &attributes);
                         pthread_attr_getstacksize(&attributes, &size);
                         throw std::runtime_error("stack " + std::to_string(size));
                       }),
                       {}),
              testing::ExitedWithCode(101), "stack 8388608");
}

TEST_F(RunRoutine, WithoutADisplayTheShellFailsWithTheProgramsMessage) {
  EXPECT_EXIT(
      {
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        run_with(hooks_with(build_app_context), {});
      },
      testing::ExitedWithCode(101), "^error while running HARVENTA DESKTOP: cannot open a display");
}

TEST_F(RunRoutine, AFailingSetUpEndsTheProgramOnceTheWindowExists) {
  // Forked without re-running the test, so the child uses this display.
  GTEST_FLAG_SET(death_test_style, "fast");
  // Owned by the parent, which waits in EXPECT_EXIT, so the display stays up while the child uses
  // it.
  const VirtualDisplay display;
  ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
  RunHooks hooks = hooks_with(build_app_context);
  // Replaces the aborting hook. The text returned here must come out behind the shell's own "error
  // while setting up" prefix.
  hooks.setup = [](AppHandle& app) -> std::expected<void, std::string> {
    return std::unexpected("no data folder for " + app.context().config.identifier);
  };
  EXPECT_EXIT(
      {
        setenv("DISPLAY", display.name().c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        run_with(hooks, {});
      },
      testing::ExitedWithCode(101),
      "error while setting up HARVENTA DESKTOP: no data folder for com.harventa.desktop");
}

}  // namespace
}  // namespace harventa::app
