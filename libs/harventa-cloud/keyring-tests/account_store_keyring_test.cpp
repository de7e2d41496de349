// Runs under run-with-test-keyring: a private session bus with gnome-keyring,
// or (the WithoutSecretService and StartedLocked suites) a bus without any
// Secret Service, where a test may start its own.
#include <gtest/gtest.h>
#include <libsecret/secret.h>

#include <cstdlib>
#include <harventa/testing/files.hpp>
#include <memory>

#include "harventa/cloud/account_file.hpp"
#include "harventa/cloud/account_store.hpp"
#include "harventa/core/platform/linux_platform.hpp"
#include "keyring_daemon.hpp"

namespace harventa::cloud {
namespace {

using harventa::test_support::read_text_file;
using harventa::test_support::TempFolder;
using harventa::test_support::write_text_file;
using test_support::KeyringDaemon;

constexpr std::string_view kStored =
    R"({"v":1,"refresh_token":"rt-secret","account_id":"a","email":null})";

std::shared_ptr<AccountStore> start_store(const std::filesystem::path& data_folder) {
  auto platform = std::make_shared<core::LinuxPlatform>();
  auto store = load_account_store(*make_site_sign_in_config("http://127.0.0.1:9", {0}),
                                  new_api_client("http://127.0.0.1:9").value(), platform, platform,
                                  data_folder);
  EXPECT_TRUE(store.has_value());
  return *store;
}

// Starts a store on the folder that must come up signed out and leave the
// account file as it is; what it printed on standard error.
std::string start_store_keeping_file(const std::filesystem::path& data_folder,
                                     const std::filesystem::path& file) {
  const auto before = read_text_file(file);
  testing::internal::CaptureStderr();
  auto store = start_store(data_folder);
  const std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_EQ(store->current_account().kind, AccountStatus::Kind::SignedOut);
  EXPECT_EQ(read_text_file(file), before);
  return printed;
}

void lock_default_keyring() {
  GError* error = nullptr;
  SecretService* service =
      secret_service_get_sync(SECRET_SERVICE_LOAD_COLLECTIONS, nullptr, &error);
  ASSERT_NE(service, nullptr) << (error ? error->message : "");
  SecretCollection* collection = secret_collection_for_alias_sync(
      service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error);
  ASSERT_NE(collection, nullptr) << (error ? error->message : "");
  GList* objects = g_list_append(nullptr, collection);
  EXPECT_GE(secret_service_lock_sync(service, objects, nullptr, nullptr, &error), 1);
  g_list_free(objects);
  g_object_unref(collection);
  g_object_unref(service);
}

// Deletes the protection keys that the search by schema finds unlocked.
void delete_readable_keys() {
  GError* error = nullptr;
  SecretSchema schema{};
  schema.name = "com.harventa.desktop.ProtectionKey";
  schema.attributes[0] = {"version", SECRET_SCHEMA_ATTRIBUTE_STRING};
  GHashTable* attributes = secret_attributes_build(&schema, "version", "1", nullptr);
  GList* items =
      secret_service_search_sync(nullptr, &schema, attributes, SECRET_SEARCH_ALL, nullptr, &error);
  g_hash_table_unref(attributes);
  ASSERT_EQ(error, nullptr) << error->message;
  unsigned deleted = 0;
  for (GList* entry = items; entry != nullptr; entry = entry->next) {
    auto* item = static_cast<SecretItem*>(entry->data);
    if (secret_item_get_locked(item)) continue;
    EXPECT_TRUE(secret_item_delete_sync(item, nullptr, &error));
    ++deleted;
  }
  g_list_free_full(items, g_object_unref);
  EXPECT_EQ(deleted, 1u);
}

TEST(AccountStoreOnLockedKeyring, StartsSignedOutAndKeepsTheFile) {
  TempFolder folder;
  const auto file = folder.path() / "account.bin";
  ASSERT_TRUE(write_account_file(file, core::LinuxPlatform(), kStored));
  EXPECT_EQ(start_store(folder.path())->current_account().kind, AccountStatus::Kind::SignedIn);

  lock_default_keyring();
  EXPECT_EQ(start_store_keeping_file(folder.path(), file),
            "[harventa] account file kept unread until the next start: "
            "secret service failed: the keyring holding the key is locked\n");
}

// A login that did not unlock the keyring: the daemon starts with the login
// keyring locked and shows its items only under a generic schema, so the key
// cannot be told from a missing one until the keyring is unlocked.
TEST(AccountStoreOnKeyringStartedLocked, KeepsTheFileAndIsSignedInOnceUnlocked) {
  TempFolder folder;
  const auto file = folder.path() / "account.bin";
  {
    const KeyringDaemon unlocked("login password");
    ASSERT_TRUE(unlocked.running());
    ASSERT_TRUE(write_account_file(file, core::LinuxPlatform(), kStored));
  }
  const auto saved = read_text_file(file);
  ASSERT_TRUE(saved.has_value());
  {
    const KeyringDaemon locked(std::nullopt);
    ASSERT_TRUE(locked.running());
    EXPECT_EQ(start_store_keeping_file(folder.path(), file),
              "[harventa] account file kept unread until the next start: "
              "secret service failed: the keyring is locked\n");
  }
  const KeyringDaemon unlocked_again("login password");
  ASSERT_TRUE(unlocked_again.running());
  const AccountStatus account = start_store(folder.path())->current_account();
  EXPECT_EQ(account.kind, AccountStatus::Kind::SignedIn);
  EXPECT_EQ(account.account_id, "a");
  EXPECT_EQ(read_text_file(file), saved);
}

// A second keyring that stays locked, as the user may keep one: it counts
// only when it may hold the key, and one without it lets a new key be made.
TEST(AccountStoreOnKeyringStartedLocked, AnotherLockedKeyringCountsOnlyWhenItMayHoldTheKey) {
  TempFolder folder;
  const auto file = folder.path() / "account.bin";
  const auto keyrings = std::filesystem::path(std::getenv("XDG_DATA_HOME")) / "keyrings";
  {
    const KeyringDaemon unlocked("login password");
    ASSERT_TRUE(unlocked.running());
    ASSERT_TRUE(write_account_file(file, core::LinuxPlatform(), kStored));
  }
  std::filesystem::copy_file(keyrings / "login.keyring", keyrings / "other.keyring",
                             std::filesystem::copy_options::overwrite_existing);
  {
    const KeyringDaemon daemon("login password");
    ASSERT_TRUE(daemon.running());
    delete_readable_keys();  // the key is left only in the locked copy
    EXPECT_EQ(start_store_keeping_file(folder.path(), file),
              "[harventa] account file kept unread until the next start: "
              "secret service failed: a keyring that may hold the key is locked\n");
  }
  std::filesystem::copy_file(keyrings / "login.keyring", keyrings / "other.keyring",
                             std::filesystem::copy_options::overwrite_existing);
  const KeyringDaemon daemon("login password");
  ASSERT_TRUE(daemon.running());
  const std::uint8_t secret[] = {1, 2, 3};
  const auto sealed = core::LinuxPlatform().protect(secret);
  EXPECT_TRUE(sealed.has_value()) << core::describe_platform_error(sealed.error());
}

TEST(AccountStoreWithoutSecretService, StartsSignedOutAndKeepsTheFile) {
  TempFolder folder;
  const auto file = folder.path() / "account.bin";
  write_text_file(file, "sealed while the keyring was there");
  const std::string printed = start_store_keeping_file(folder.path(), file);
  EXPECT_TRUE(
      printed.starts_with("[harventa] account file kept unread until the next start: "
                          "secret service failed: "))
      << printed;
}

}  // namespace
}  // namespace harventa::cloud
