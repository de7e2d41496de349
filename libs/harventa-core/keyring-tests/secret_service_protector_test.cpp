// Runs under run-with-test-keyring: a private session bus with gnome-keyring,
// or (the WithoutSecretService tests) a bus without any Secret Service.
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

std::vector<std::uint8_t> random_blob() {
  std::vector<std::uint8_t> bytes(64);
  EXPECT_TRUE(fill_random(bytes).has_value());
  bytes[0] = 1;
  return bytes;
}

// The session's Secret Service and its default keyring.
struct DefaultKeyring {
  DefaultKeyring() {
    GError* error = nullptr;
    service = secret_service_get_sync(SECRET_SERVICE_LOAD_COLLECTIONS, nullptr, &error);
    EXPECT_NE(service, nullptr) << (error ? error->message : "");
    collection = secret_collection_for_alias_sync(service, SECRET_COLLECTION_DEFAULT,
                                                  SECRET_COLLECTION_NONE, nullptr, &error);
    EXPECT_NE(collection, nullptr) << (error ? error->message : "");
  }
  ~DefaultKeyring() {
    g_object_unref(collection);
    g_object_unref(service);
  }

  // The protection key items, locked or not, as the service lists them now.
  GList* key_items() const {
    GHashTable* attributes = g_hash_table_new(g_str_hash, g_str_equal);
    g_hash_table_insert(attributes, const_cast<char*>("version"), const_cast<char*>("1"));
    GError* error = nullptr;
    GList* items = secret_service_search_sync(service, nullptr, attributes, SECRET_SEARCH_ALL,
                                              nullptr, &error);
    EXPECT_EQ(error, nullptr) << error->message;
    g_hash_table_unref(attributes);
    return items;
  }
  unsigned key_count() const {
    GList* items = key_items();
    const unsigned count = g_list_length(items);
    g_list_free_full(items, g_object_unref);
    return count;
  }

  // Locks the default keyring, as the user or a screen lock would.
  bool lock() const {
    GError* error = nullptr;
    GList* objects = g_list_append(nullptr, collection);
    const int locked = secret_service_lock_sync(service, objects, nullptr, nullptr, &error);
    EXPECT_GE(locked, 1) << (error ? error->message : "");
    g_list_free(objects);
    return locked >= 1;
  }

  SecretService* service = nullptr;
  SecretCollection* collection = nullptr;
};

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
  EXPECT_EQ(DefaultKeyring().key_count(), 1u);
}

TEST(SecretServiceProtector, RefusesForeignAndAlteredBlobsForGood) {
  const LinuxPlatform platform;
  auto sealed = platform.protect(bytes_of("account"));
  ASSERT_TRUE(sealed.has_value()) << describe_platform_error(sealed.error());

  auto altered = *sealed;
  altered.back() ^= 0x01;
  for (const auto& foreign : {random_blob(), altered}) {
    const auto opened = platform.unprotect(foreign);
    ASSERT_FALSE(opened.has_value());
    EXPECT_EQ(opened.error().kind, PlatformError::Kind::Failed);
    EXPECT_EQ(opened.error().operation, "unprotect");
    EXPECT_FALSE(opened.error().is_not_available_now());
  }
}

// Storing a new key never creates a keyring: that would ask the user for a
// password. Without a default keyring protecting fails at once.
TEST(SecretServiceProtector, NeverCreatesADefaultKeyring) {
  DefaultKeyring keyring;
  GError* error = nullptr;
  GList* items = keyring.key_items();
  for (GList* item = items; item != nullptr; item = item->next) {
    ASSERT_TRUE(secret_item_delete_sync(static_cast<SecretItem*>(item->data), nullptr, &error));
  }
  g_list_free_full(items, g_object_unref);
  ASSERT_TRUE(secret_service_set_alias_sync(keyring.service, SECRET_COLLECTION_DEFAULT, nullptr,
                                            nullptr, &error))
      << (error ? error->message : "");
  const auto sealed = LinuxPlatform().protect(bytes_of("account"));
  ASSERT_TRUE(secret_service_set_alias_sync(keyring.service, SECRET_COLLECTION_DEFAULT,
                                            keyring.collection, nullptr, &error))
      << (error ? error->message : "");

  ASSERT_FALSE(sealed.has_value());
  EXPECT_EQ(describe_platform_error(sealed.error()),
            "secret service failed: there is no default keyring");
  EXPECT_TRUE(sealed.error().is_not_available_now());
  EXPECT_EQ(DefaultKeyring().key_count(), 0u);
  EXPECT_TRUE(LinuxPlatform().protect(bytes_of("account")).has_value());
  EXPECT_EQ(DefaultKeyring().key_count(), 1u);
}

// A locked keyring is neither unlocked (a prompt) nor taken for a missing key
// (replacing it would make every protected file unreadable): it is not
// available now, and the same blob opens once it is unlocked again.
TEST(SecretServiceProtector, ALockedKeyringIsNotAvailableNowAndKeepsTheKey) {
  const LinuxPlatform platform;
  const auto first = platform.protect(bytes_of("first"));
  ASSERT_TRUE(first.has_value()) << describe_platform_error(first.error());

  DefaultKeyring keyring;
  ASSERT_TRUE(keyring.lock());

  const auto opened = LinuxPlatform().unprotect(*first);
  ASSERT_FALSE(opened.has_value());
  EXPECT_TRUE(opened.error().is_not_available_now());
  EXPECT_EQ(describe_platform_error(opened.error()),
            "secret service failed: the keyring holding the key is locked");

  const auto second = LinuxPlatform().protect(bytes_of("second"));
  ASSERT_FALSE(second.has_value());
  EXPECT_TRUE(second.error().is_not_available_now());
  EXPECT_EQ(DefaultKeyring().key_count(), 1u);
}

// The key goes only into an unlocked keyring: unlocking would prompt.
TEST(LockedKeyringWithoutKey, ProtectingFailsAtOnceAndStoresNothing) {
  DefaultKeyring keyring;
  ASSERT_TRUE(keyring.lock());

  const auto sealed = LinuxPlatform().protect(bytes_of("account"));
  ASSERT_FALSE(sealed.has_value());
  EXPECT_EQ(describe_platform_error(sealed.error()),
            "secret service failed: the keyring is locked");
  EXPECT_TRUE(sealed.error().is_not_available_now());
  EXPECT_EQ(keyring.key_count(), 0u);
}

TEST(WithoutSecretService, ProtectionIsNotAvailableNow) {
  const LinuxPlatform platform;
  const auto opened = platform.unprotect(random_blob());
  ASSERT_FALSE(opened.has_value());
  EXPECT_TRUE(opened.error().is_not_available_now()) << describe_platform_error(opened.error());
  EXPECT_EQ(opened.error().operation, "secret service");

  const auto sealed = platform.protect(bytes_of("account"));
  ASSERT_FALSE(sealed.has_value());
  EXPECT_TRUE(sealed.error().is_not_available_now()) << describe_platform_error(sealed.error());
}

}  // namespace
}  // namespace harventa::core
