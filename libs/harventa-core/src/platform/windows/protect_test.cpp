/*
 * Checks protection with the real DPAPI of the user running the tests: a round trip for small,
 * empty and large data, refusals by Windows, and the size limit that applies before Windows is
 * called. The operation named in an error tells the last two apart: "CryptUnprotectData" for
 * Windows, "dpapi" for the limit.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "harventa/core/platform/protection_label.hpp"
#include "harventa/core/platform/windows_platform.hpp"
#include "harventa/core/random.hpp"
#include "platform/windows/dpapi.hpp"
#include "platform/windows/testing/windows_test_support.hpp"

namespace harventa::core {
namespace {

std::vector<std::uint8_t> bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

void expect_refused_by(const std::expected<std::vector<std::uint8_t>, PlatformError>& result,
                       std::string_view operation) {
  // Leaves only this helper, not the calling test, but keeps error() from being read on a success.
  ASSERT_FALSE(result.has_value());
  test_support::expect_failed_with_code(result.error(), operation, "Windows error ");
}

TEST(WindowsProtect, GivesBackWhatItProtectedAlsoNothing) {
  std::vector<std::uint8_t> large(100'000);
  ASSERT_TRUE(fill_random(large).has_value());
  const WindowsPlatform platform;
  for (const auto& data : {bytes_of("refresh-token"), std::vector<std::uint8_t>(), large}) {
    const auto sealed = platform.protect(data);
    ASSERT_TRUE(sealed.has_value()) << describe_platform_error(sealed.error());
    EXPECT_NE(*sealed, data);
    // A second object opens the data, so nothing needed for it may be kept in the first.
    EXPECT_EQ(WindowsPlatform().unprotect(*sealed), data) << data.size();
  }
}

TEST(WindowsProtect, RefusesRandomBytesAndBlobsOfAnotherLabel) {
  std::vector<std::uint8_t> noise(64);
  ASSERT_TRUE(fill_random(noise).has_value());
  const WindowsPlatform platform;
  expect_refused_by(platform.unprotect(noise), "CryptUnprotectData");
  // Empty input has to reach DPAPI and be refused there, not end earlier.
  expect_refused_by(platform.unprotect({}), "CryptUnprotectData");

  constexpr std::string_view kOtherLabel = "harventa-desktop-account-v0";
  // Equal lengths, so the refusal below comes from the label's content and not its size.
  static_assert(kOtherLabel.size() == kProtectionLabel.size());
  const auto foreign = dpapi_protect(bytes_of("token"), kOtherLabel);
  ASSERT_TRUE(foreign.has_value()) << describe_platform_error(foreign.error());
  expect_refused_by(platform.unprotect(*foreign), "CryptUnprotectData");
  // Opens with its own label, which shows the blob itself was sound.
  EXPECT_EQ(dpapi_unprotect(*foreign, kOtherLabel), bytes_of("token"));
}

TEST(WindowsProtect, RefusesInputsBeyondFourGibibytesBeforeCallingDpapi) {
  // Reserved address space only: a refusal never reads it.
  const std::size_t size = std::size_t{1} << 32;
  // One byte more than a 32-bit length can hold. Without access rights, any read of it would crash
  // the test.
  void* reserved = VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS);
  ASSERT_NE(reserved, nullptr);
  const std::span<const std::uint8_t> huge(static_cast<const std::uint8_t*>(reserved), size);
  const WindowsPlatform platform;
  const auto sealed = platform.protect(huge);
  const auto opened = platform.unprotect(huge);
  // Released before the checks, since a failing ASSERT returns at once and would leave it
  // reserved.
  VirtualFree(reserved, 0, MEM_RELEASE);
  ASSERT_FALSE(sealed.has_value());
  ASSERT_FALSE(opened.has_value());
  EXPECT_EQ(describe_platform_error(sealed.error()), "dpapi failed: data too large");
  EXPECT_EQ(describe_platform_error(opened.error()), "dpapi failed: data too large");
}

}  // namespace
}  // namespace harventa::core
