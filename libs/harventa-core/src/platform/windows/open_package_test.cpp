#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string>
#include <system_error>
#include <thread>

#include "harventa/core/platform/windows_platform.hpp"
#include "platform/windows/testing/windows_test_support.hpp"

namespace harventa::core {
namespace {

using test_support::test_program_folder;
using test_support::wait_for_file;
using test_support::WindowsTempFolder;
using test_support::with_suffix;
using test_support::write_bytes;

class WindowsOpenPackage : public testing::Test {
 protected:
  // A copy of the stand-in installer that exits with `code`, and its digest.
  std::filesystem::path installer(std::uint32_t code) {
    // The copies differ only in name, so the number in it tells the program its exit code:
    // setup-3010.exe ends with 3010.
    const auto path = temp_.path() / ("setup-" + std::to_string(code) + ".exe");
    std::filesystem::copy_file(test_program_folder() / "harventa-windows-test-installer.exe", path);
    return path;
  }
  static Sha256Digest digest_of(const std::filesystem::path& path) {
    const auto digest = sha256_file(path);
    // ASSERT_TRUE would not compile in a function that returns a value, so a failure is noted and
    // an empty digest returned.
    EXPECT_TRUE(digest.has_value());
    return digest.value_or(Sha256Digest{});
  }
  // Whether another handle may open the package for writing, and delete it.
  static DWORD write_open_error(const std::filesystem::path& path) {
    // Shares everything itself, so a sharing violation can only come from what another handle
    // refuses.
    const HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return GetLastError();
    CloseHandle(handle);
    return ERROR_SUCCESS;
  }
  static DWORD delete_error(const std::filesystem::path& path) {
    return DeleteFileW(path.c_str()) ? ERROR_SUCCESS : GetLastError();
  }

  WindowsTempFolder temp_;
  const WindowsPlatform platform_;
};

TEST_F(WindowsOpenPackage, RunsTheInstallerAndGivesItsExitCode) {
  // Codes other than 0 are outcomes as well, not errors.
  for (const std::uint32_t code : {0u, 3010u, 1603u}) {
    const auto package = installer(code);
    const auto outcome = platform_.open_package(package, digest_of(package));
    ASSERT_TRUE(outcome.has_value()) << describe_platform_error(outcome.error());
    EXPECT_EQ(*outcome, PackageOutcome{PackageOutcome::Exited{code}});
    EXPECT_TRUE(std::filesystem::exists(with_suffix(package, ".ran")));
    EXPECT_EQ(delete_error(package), ERROR_SUCCESS) << "closed once the installer has ended";
  }
}

TEST_F(WindowsOpenPackage, RunsNothingWhenTheDigestDiffersAndClosesThePackage) {
  const auto package = installer(0);
  auto other = digest_of(package);
  // Flips one bit in the last of the 32 bytes, which a comparison that stops early would miss.
  other.bytes[31] ^= 0x01;
  const auto outcome = platform_.open_package(package, other);
  ASSERT_TRUE(outcome.has_value()) << describe_platform_error(outcome.error());
  EXPECT_EQ(*outcome, PackageOutcome{PackageOutcome::HashMismatch{}});
  // Both succeed only if the handle was closed on the early return too.
  EXPECT_EQ(write_open_error(package), ERROR_SUCCESS);
  EXPECT_EQ(delete_error(package), ERROR_SUCCESS);
  EXPECT_FALSE(std::filesystem::exists(with_suffix(package, ".ran")));
}

// A script rather than a program: nothing but the opener's own handle can
// hold it (the loader keeps a running program's file from being changed).
TEST_F(WindowsOpenPackage, LocksThePackageAgainstWritingAndDeletingWhileItRuns) {
  const auto package = temp_.path() / "setup.cmd";
  // %~f0 is the script's own full path, so it creates setup.cmd.started beside itself, then loops
  // until setup.cmd.go exists. That holds the run open for as long as the test needs.
  write_bytes(package,
              "@echo off\r\n"
              "echo started> \"%~f0.started\"\r\n"
              ":wait\r\n"
              "if not exist \"%~f0.go\" goto wait\r\n"
              "exit /b 3010\r\n");
  const auto digest = digest_of(package);
  // Written by the other thread and read only after join, so it needs no lock.
  std::optional<std::expected<PackageOutcome, PlatformError>> outcome;
  std::thread run([&] { outcome = platform_.open_package(package, digest); });
  // The script runs only after the package was opened and hashed, so from here on the lock must be
  // in place. The checks before join are EXPECT, not ASSERT: returning with the thread still
  // joinable would end the whole test program.
  EXPECT_TRUE(wait_for_file(with_suffix(package, ".started")));
  EXPECT_EQ(write_open_error(package), ERROR_SHARING_VIOLATION);
  EXPECT_EQ(delete_error(package), ERROR_SHARING_VIOLATION);
  // Needed even when a check above failed: open_package waits without a limit, and join with it.
  write_bytes(with_suffix(package, ".go"), "");
  run.join();
  ASSERT_TRUE(outcome->has_value()) << describe_platform_error(outcome->error());
  EXPECT_EQ(**outcome, PackageOutcome{PackageOutcome::Exited{3010}});
  EXPECT_EQ(delete_error(package), ERROR_SUCCESS);
}

TEST_F(WindowsOpenPackage, ReportsAPackageItCannotOpenOrStart) {
  // The digest plays no part here, as opening fails before anything is hashed.
  const auto missing = platform_.open_package(temp_.path() / "missing.exe", Sha256Digest{});
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(describe_platform_error(missing.error()),
            "open package failed: " + std::system_category().message(ERROR_FILE_NOT_FOUND));

  const auto not_a_program = temp_.path() / "setup.exe";
  write_bytes(not_a_program, "MZ and nothing else");
  // The digest matches, so the call gets past the hash check and the failure comes from the shell.
  // The exact code is left open.
  const auto unstarted = platform_.open_package(not_a_program, digest_of(not_a_program));
  ASSERT_FALSE(unstarted.has_value());
  test_support::expect_failed_with_code(unstarted.error(), "ShellExecuteExW", "Win32 error ");
}

}  // namespace
}  // namespace harventa::core
