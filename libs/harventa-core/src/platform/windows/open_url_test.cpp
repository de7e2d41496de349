/*
 * Checks that open_url refuses addresses outside its rules with one fixed message and starts
 * nothing. No accepted address is tried, so the test opens no browser.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "harventa/core/platform/windows_platform.hpp"
#include "platform/windows/testing/windows_test_support.hpp"

namespace harventa::core {
namespace {

using test_support::test_program_folder;
using test_support::WindowsTempFolder;
using test_support::with_suffix;

// A refused address reaches no shell: among them, the stand-in installer's
// own path and file address, which would leave a mark if anything ran them.
TEST(WindowsOpenUrl, RefusesOtherAddressesBeforeStartingAnything) {
  const WindowsTempFolder temp;
  const auto program = temp.path() / "opened-0.exe";
  std::filesystem::copy_file(test_program_folder() / "harventa-windows-test-installer.exe",
                             program);
  // generic_string gives forward slashes, as a file address needs.
  std::string file_address = "file:///" + program.generic_string();

  const WindowsPlatform platform;
  // Some are near misses: a loopback host without a port, by name or as IPv6. In another the
  // loopback number stands before an @, where it is only user information, and the real host
  // follows.
  for (const std::string& url :
       {std::string("http://example.com/"), std::string("http://localhost:8787/"),
        std::string("http://127.0.0.1/"), std::string("http://127.0.0.1:@example.com/"),
        std::string("http://[::1]:8787/"), std::string("ftp://harventa.example/"),
        std::string("mailto:help@harventa.example"), std::string("https://harventa.example/a b"),
        std::string(), program.string(), file_address}) {
    const auto opened = platform.open_url(url);
    ASSERT_FALSE(opened.has_value()) << url;
    EXPECT_EQ(describe_platform_error(opened.error()),
              "open_url failed: only https or loopback http addresses")
        << url;
  }
  // A program started by mistake runs on its own, so it gets half a second to leave its mark
  // before the check.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_FALSE(std::filesystem::exists(with_suffix(program, ".ran")));
}

}  // namespace
}  // namespace harventa::core
