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

PlatformError secret_service_error(const char* step, GError* error) {
  std::string detail =
      std::string(step) + ": " +
      (error != nullptr && error->message != nullptr ? error->message : "unknown error");
  if (error != nullptr) g_error_free(error);
  return PlatformError::failed("secret service", detail);
}

struct SecretText {
  gchar* text = nullptr;
  ~SecretText() {
    if (text != nullptr) secret_password_free(text);
  }
};

// Whether an item for the key exists, locked or not; a failed search is an
// error too, never a missing key.
std::expected<bool, PlatformError> key_item_exists() {
  GError* error = nullptr;
  GList* items = secret_password_search_sync(&kKeySchema, SECRET_SEARCH_ALL, nullptr, &error,
                                             "version", kKeyVersion, nullptr);
  if (error != nullptr) {
    g_list_free_full(items, g_object_unref);
    return std::unexpected(secret_service_error("cannot search for the protection key", error));
  }
  const bool found = items != nullptr;
  g_list_free_full(items, g_object_unref);
  return found;
}

class SecretServiceKeyStore final : public ProtectionKeyStore {
 public:
  std::expected<std::optional<ProtectionKey>, PlatformError> load() const override {
    GError* error = nullptr;
    SecretText stored;
    stored.text =
        secret_password_lookup_sync(&kKeySchema, nullptr, &error, "version", kKeyVersion, nullptr);
    if (error != nullptr) {
      return std::unexpected(secret_service_error("cannot read the protection key", error));
    }
    if (stored.text == nullptr) {
      // A dismissed unlock prompt also ends here: a key that exists but stayed
      // locked must not be taken for a missing one and replaced.
      const auto exists = key_item_exists();
      if (!exists) return std::unexpected(exists.error());
      if (*exists) {
        return std::unexpected(
            PlatformError::failed("secret service", "the keyring holding the key is locked"));
      }
      return std::nullopt;
    }
    ProtectionKey key{};
    if (!parse_hex_lower(stored.text, key)) {
      OPENSSL_cleanse(key.data(), key.size());
      return std::unexpected(
          PlatformError::failed("secret service", "the stored key is malformed"));
    }
    return key;
  }

  std::expected<void, PlatformError> store(const ProtectionKey& key) const override {
    std::string text = hex_lower(key);
    GError* error = nullptr;
    const gboolean stored =
        secret_password_store_sync(&kKeySchema, SECRET_COLLECTION_DEFAULT, kKeyItemLabel,
                                   text.c_str(), nullptr, &error, "version", kKeyVersion, nullptr);
    OPENSSL_cleanse(text.data(), text.size());
    if (!stored || error != nullptr) {
      return std::unexpected(secret_service_error("cannot store the protection key", error));
    }
    return {};
  }
};

}  // namespace

std::shared_ptr<const ProtectionKeyStore> secret_service_key_store() {
  static const auto store = std::make_shared<const SecretServiceKeyStore>();
  return store;
}

}  // namespace harventa::core
