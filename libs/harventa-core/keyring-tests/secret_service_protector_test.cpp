// Runs under run-with-test-keyring: a private session bus with gnome-keyring.
#include <gtest/gtest.h>
#include <libsecret/secret.h>

#include <array>
#include <string>
#include <vector>

#include "harventa/core/platform/linux_platform.hpp"
#include "harventa/core/random.hpp"

namespace harventa::core {
namespace {

std::vector<std::uint8_t> bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

const PlatformError& failure(const PlatformError& error) {
  EXPECT_EQ(error.kind, PlatformError::Kind::Failed);
  return error;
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

// A locked keyring must not look like a missing key: replacing it would make
// every protected file unreadable.
TEST(SecretServiceProtector, LockedKeyringFailsAndKeepsTheKey) {
  const LinuxPlatform platform;
  ASSERT_TRUE(platform.protect(bytes_of("first")).has_value());

  GError* error = nullptr;
  SecretService* service =
      secret_service_get_sync(SECRET_SERVICE_LOAD_COLLECTIONS, nullptr, &error);
  ASSERT_NE(service, nullptr) << (error ? error->message : "");
  SecretCollection* collection = secret_collection_for_alias_sync(
      service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error);
  ASSERT_NE(collection, nullptr) << (error ? error->message : "");
  GList* objects = g_list_append(nullptr, collection);
  ASSERT_GE(secret_service_lock_sync(service, objects, nullptr, nullptr, &error), 1)
      << (error ? error->message : "");
  g_list_free(objects);

  const auto sealed = LinuxPlatform().protect(bytes_of("second"));
  ASSERT_FALSE(sealed.has_value());
  EXPECT_EQ(failure(sealed.error()).operation, "secret service");
  EXPECT_NE(failure(sealed.error()).detail.find("locked"), std::string::npos)
      << failure(sealed.error()).detail;

  GList* items = secret_collection_get_items(collection);
  EXPECT_EQ(g_list_length(items), 1u);
  g_list_free_full(items, g_object_unref);
  g_object_unref(collection);
  g_object_unref(service);
}

}  // namespace
}  // namespace harventa::core
