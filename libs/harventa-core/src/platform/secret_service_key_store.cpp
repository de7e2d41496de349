#include <libsecret/secret.h>
#include <openssl/crypto.h>

#include <memory>
#include <string>

#include "harventa/core/hex.hpp"
#include "harventa/core/platform/protection_key_store.hpp"

namespace harventa::core {
namespace {

SecretSchema make_key_schema() {
  SecretSchema schema{};
  schema.name = "com.harventa.desktop.ProtectionKey";
  schema.flags = SECRET_SCHEMA_NONE;
  schema.attributes[0] = {"version", SECRET_SCHEMA_ATTRIBUTE_STRING};
  return schema;
}

const SecretSchema kKeySchema = make_key_schema();
constexpr const char* kKeyVersion = "1";
constexpr const char* kKeyItemLabel = "HARVENTA DESKTOP protection key";
constexpr const char* kOperation = "secret service";

// Every failure to reach the keyring may pass: nothing here proves that a key
// is gone for good.
PlatformError not_available(std::string detail) {
  return PlatformError::not_available(kOperation, std::move(detail));
}

PlatformError call_failed(const char* step, GError* error) {
  std::string detail =
      std::string(step) + ": " +
      (error != nullptr && error->message != nullptr ? error->message : "unknown error");
  if (error != nullptr) g_error_free(error);
  return not_available(std::move(detail));
}

template <class T>
struct GObjectDeleter {
  void operator()(T* object) const { g_object_unref(object); }
};
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectDeleter<T>>;

struct SecretValueDeleter {
  void operator()(SecretValue* value) const { secret_value_unref(value); }
};
struct ItemListDeleter {
  void operator()(GList* items) const { g_list_free_full(items, g_object_unref); }
};
struct HashTableDeleter {
  void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};

std::unique_ptr<GHashTable, HashTableDeleter> key_attributes() {
  return std::unique_ptr<GHashTable, HashTableDeleter>(
      secret_attributes_build(&kKeySchema, "version", kKeyVersion, nullptr));
}

// The Secret Service with an open session; it never starts a prompt.
std::expected<GObjectPtr<SecretService>, PlatformError> connect(SecretServiceFlags flags) {
  GError* error = nullptr;
  GObjectPtr<SecretService> service(secret_service_get_sync(
      static_cast<SecretServiceFlags>(SECRET_SERVICE_OPEN_SESSION | flags), nullptr, &error));
  if (!service) return std::unexpected(call_failed("cannot reach the secret service", error));
  return service;
}

std::optional<ProtectionKey> key_of(SecretItem* item) {
  std::unique_ptr<SecretValue, SecretValueDeleter> value(secret_item_get_secret(item));
  if (!value) return std::nullopt;
  const gchar* text = secret_value_get_text(value.get());
  ProtectionKey key{};
  if (text == nullptr || !parse_hex_lower(text, key)) {
    OPENSSL_cleanse(key.data(), key.size());
    return std::nullopt;
  }
  return key;
}

// Whether a locked keyring may hold a key that the search did not find:
// gnome-keyring shows the items of a keyring that has not been unlocked since
// it was loaded under a generic schema, so a search by schema misses them.
// Why the key may be there unseen, or nothing when no keyring can hide it.
std::optional<PlatformError> locked_keyring_hiding_key(SecretService* service) {
  GError* error = nullptr;
  GObjectPtr<SecretCollection> default_collection(secret_collection_for_alias_sync(
      service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error));
  if (error != nullptr) return call_failed("cannot find the keyring", error);
  if (default_collection && secret_collection_get_locked(default_collection.get())) {
    return not_available("the keyring is locked");
  }
  // Another keyring: only a locked item with the key's attributes counts, so
  // that a keyring the user keeps locked does not stop a key from being made.
  const auto attributes = key_attributes();
  std::unique_ptr<GList, ItemListDeleter> items(secret_service_search_sync(
      service, nullptr, attributes.get(), SECRET_SEARCH_ALL, nullptr, &error));
  if (error != nullptr) return call_failed("cannot read the protection key", error);
  for (GList* entry = items.get(); entry != nullptr; entry = entry->next) {
    if (secret_item_get_locked(static_cast<SecretItem*>(entry->data))) {
      return not_available("a keyring that may hold the key is locked");
    }
  }
  return std::nullopt;
}

// Reads and stores the key without any user interface: items are searched
// without unlocking them, and the key goes only into a default keyring that
// exists and is unlocked.
class SecretServiceKeyStore final : public ProtectionKeyStore {
 public:
  std::expected<std::optional<ProtectionKey>, PlatformError> load() const override {
    auto service = connect(SECRET_SERVICE_NONE);
    if (!service) return std::unexpected(service.error());
    GError* error = nullptr;
    const auto attributes = key_attributes();
    std::unique_ptr<GList, ItemListDeleter> items(secret_service_search_sync(
        service->get(), &kKeySchema, attributes.get(),
        static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_LOAD_SECRETS), nullptr,
        &error));
    if (error != nullptr)
      return std::unexpected(call_failed("cannot read the protection key", error));
    if (!items) {
      if (auto hidden = locked_keyring_hiding_key(service->get())) {
        return std::unexpected(std::move(*hidden));
      }
      return std::nullopt;
    }
    bool locked = false;
    for (GList* entry = items.get(); entry != nullptr; entry = entry->next) {
      auto* item = static_cast<SecretItem*>(entry->data);
      if (secret_item_get_locked(item)) {
        locked = true;
        continue;
      }
      if (auto key = key_of(item)) return key;
    }
    // A key that exists but cannot be read now must not be taken for a
    // missing one and replaced.
    if (locked) return std::unexpected(not_available("the keyring holding the key is locked"));
    return std::unexpected(PlatformError::failed(kOperation, "the stored key is malformed"));
  }

  std::expected<void, PlatformError> store(const ProtectionKey& key) const override {
    auto service = connect(SECRET_SERVICE_LOAD_COLLECTIONS);
    if (!service) return std::unexpected(service.error());
    GError* error = nullptr;
    GObjectPtr<SecretCollection> collection(secret_collection_for_alias_sync(
        service->get(), SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error));
    if (error != nullptr) return std::unexpected(call_failed("cannot find the keyring", error));
    if (!collection) return std::unexpected(not_available("there is no default keyring"));
    if (secret_collection_get_locked(collection.get())) {
      return std::unexpected(not_available("the keyring is locked"));
    }
    std::string text = hex_lower(key);
    std::unique_ptr<SecretValue, SecretValueDeleter> value(
        secret_value_new(text.c_str(), -1, "text/plain"));
    OPENSSL_cleanse(text.data(), text.size());
    const auto attributes = key_attributes();
    GObjectPtr<SecretItem> item(
        secret_item_create_sync(collection.get(), &kKeySchema, attributes.get(), kKeyItemLabel,
                                value.get(), SECRET_ITEM_CREATE_REPLACE, nullptr, &error));
    if (!item) return std::unexpected(call_failed("cannot store the protection key", error));
    return {};
  }
};

}  // namespace

std::shared_ptr<const ProtectionKeyStore> secret_service_key_store() {
  static const auto store = std::make_shared<const SecretServiceKeyStore>();
  return store;
}

}  // namespace harventa::core
