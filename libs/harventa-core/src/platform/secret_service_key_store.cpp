#include <libsecret/secret.h>
#include <openssl/crypto.h>

#include <cstring>
#include <memory>
#include <string>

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

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

struct SecretText {
  gchar* text = nullptr;
  ~SecretText() {
    if (text != nullptr) secret_password_free(text);
  }
};

bool locked_key_exists() {
  GError* error = nullptr;
  GList* items = secret_password_search_sync(&kKeySchema, SECRET_SEARCH_ALL, nullptr, &error,
                                             "version", kKeyVersion, nullptr);
  if (error != nullptr) g_error_free(error);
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
      if (locked_key_exists()) {
        return std::unexpected(
            PlatformError::failed("secret service", "the keyring holding the key is locked"));
      }
      return std::nullopt;
    }
    if (std::strlen(stored.text) != 2 * ProtectionKey{}.size()) {
      return std::unexpected(
          PlatformError::failed("secret service", "the stored key is malformed"));
    }
    ProtectionKey key{};
    for (std::size_t i = 0; i < key.size(); ++i) {
      const int high = hex_value(stored.text[2 * i]);
      const int low = hex_value(stored.text[2 * i + 1]);
      if (high < 0 || low < 0) {
        OPENSSL_cleanse(key.data(), key.size());
        return std::unexpected(
            PlatformError::failed("secret service", "the stored key is malformed"));
      }
      key[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return key;
  }

  std::expected<void, PlatformError> store(const ProtectionKey& key) const override {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 * key.size());
    for (const std::uint8_t byte : key) {
      text.push_back(kDigits[byte >> 4]);
      text.push_back(kDigits[byte & 0x0F]);
    }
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
