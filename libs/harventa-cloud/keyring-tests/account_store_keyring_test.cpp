// Runs under run-with-test-keyring: a private session bus with gnome-keyring,
// or (the WithoutSecretService suite) a bus without any Secret Service.
#include <gtest/gtest.h>
#include <libsecret/secret.h>

#include <harventa/testing/files.hpp>
#include <memory>

#include "harventa/cloud/account_file.hpp"
#include "harventa/cloud/account_store.hpp"
#include "harventa/core/platform/linux_platform.hpp"

namespace harventa::cloud {
namespace {

using harventa::test_support::read_text_file;
using harventa::test_support::TempFolder;
using harventa::test_support::write_text_file;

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

TEST(AccountStoreOnLockedKeyring, StartsSignedOutAndKeepsTheFile) {
  TempFolder folder;
  const auto file = folder.path() / "account.bin";
  ASSERT_TRUE(write_account_file(file, core::LinuxPlatform(), kStored));
  EXPECT_EQ(start_store(folder.path())->current_account().kind, AccountStatus::Kind::SignedIn);
  const auto saved = read_text_file(file);

  lock_default_keyring();
  testing::internal::CaptureStderr();
  auto locked = start_store(folder.path());
  const std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_EQ(locked->current_account().kind, AccountStatus::Kind::SignedOut);
  EXPECT_EQ(read_text_file(file), saved);
  EXPECT_EQ(printed,
            "[harventa] account file kept unread until the next start: "
            "secret service failed: the keyring holding the key is locked\n");
}

TEST(AccountStoreWithoutSecretService, StartsSignedOutAndKeepsTheFile) {
  TempFolder folder;
  const auto file = folder.path() / "account.bin";
  write_text_file(file, "sealed while the keyring was there");
  testing::internal::CaptureStderr();
  auto store = start_store(folder.path());
  const std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_EQ(store->current_account().kind, AccountStatus::Kind::SignedOut);
  EXPECT_EQ(read_text_file(file), "sealed while the keyring was there");
  EXPECT_TRUE(
      printed.starts_with("[harventa] account file kept unread until the next start: "
                          "secret service failed: "))
      << printed;
}

}  // namespace
}  // namespace harventa::cloud
