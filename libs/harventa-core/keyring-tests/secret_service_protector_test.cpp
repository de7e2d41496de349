// Runs under run-with-test-keyring: a private session bus with gnome-keyring.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "harventa/core/platform/linux_platform.hpp"
#include "harventa/core/random.hpp"

namespace harventa::core {
namespace {

std::vector<std::uint8_t> bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

const PlatformError::Failed& failure(const PlatformError& error) {
  return std::get<PlatformError::Failed>(error.value);
}

TEST(SecretServiceProtector, RoundTripsWithAKeyCreatedOnceForTheUser) {
  const LinuxPlatform platform;
  for (const std::string& secret : {std::string("refresh-token-\x01\x02\x00 end", 21),
                                    std::string(), std::string(100'000, 'x')}) {
    const auto sealed = platform.protect(bytes_of(secret));
    ASSERT_TRUE(sealed.has_value()) << describe_platform_error(sealed.error());
    EXPECT_EQ(sealed->size(), secret.size() + 29);
    EXPECT_EQ(std::string(sealed->begin(), sealed->end()).find("refresh-token"), std::string::npos);

    // another instance finds the same key in the Secret Service
    const auto opened = LinuxPlatform().unprotect(*sealed);
    ASSERT_TRUE(opened.has_value()) << describe_platform_error(opened.error());
    EXPECT_EQ(*opened, bytes_of(secret));
  }
  const auto once = platform.protect(bytes_of("same"));
  const auto twice = platform.protect(bytes_of("same"));
  ASSERT_TRUE(once && twice);
  EXPECT_NE(*once, *twice);  // a fresh nonce each time
}

TEST(SecretServiceProtector, RefusesForeignAndAlteredBlobs) {
  const LinuxPlatform platform;
  auto sealed = platform.protect(bytes_of("account"));
  ASSERT_TRUE(sealed.has_value()) << describe_platform_error(sealed.error());

  std::vector<std::uint8_t> random_bytes(64);
  ASSERT_TRUE(fill_random(random_bytes).has_value());
  random_bytes[0] = 1;
  auto altered = *sealed;
  altered.back() ^= 0x01;
  for (const auto& foreign : {random_bytes, altered}) {
    const auto opened = platform.unprotect(foreign);
    ASSERT_FALSE(opened.has_value());
    EXPECT_EQ(failure(opened.error()).operation, "unprotect");
  }
}

}  // namespace
}  // namespace harventa::core
