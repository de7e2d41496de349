/*
 * Seals and opens data with one per-user key held in a key store. Protecting loads the key,
 * creating it on first use, draws a fresh nonce and seals the data under a fixed label.
 * Unprotecting only loads the key, since a newly made one could not open anything sealed before.
 */
#include <openssl/crypto.h>

#include <cstdint>
#include <limits>
#include <mutex>

#include "harventa/core/platform/linux_platform.hpp"
#include "harventa/core/random.hpp"
#include "platform/secret_box.hpp"

namespace harventa::core {
namespace {

constexpr std::uint64_t kMaxProtectedBytes = std::numeric_limits<std::uint32_t>::max();

// One key per user: creation is serialised within the process, and the key
// read back after storing is the one used.
std::mutex key_creation_mutex;

// Wipes the key on scope exit, early error returns included. OPENSSL_cleanse is not optimised
// away, as a plain memset before destruction could be.
struct CleansedKey {
  ProtectionKey bytes{};
  ~CleansedKey() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
};

std::expected<void, PlatformError> load_or_create_key(const ProtectionKeyStore& store,
                                                      CleansedKey& key) {
  // Held across load, store and reload, so two threads that both find no key cannot each create
  // one and seal data under different keys.
  std::lock_guard lock(key_creation_mutex);
  auto loaded = store.load();
  if (!loaded) return std::unexpected(loaded.error());
  if (!loaded->has_value()) {
    CleansedKey fresh;
    if (auto filled = fill_random(fresh.bytes); !filled) {
      return std::unexpected(PlatformError::failed(
          "protect", "no randomness: " + describe_random_error(filled.error())));
    }
    if (auto stored = store.store(fresh.bytes); !stored) return std::unexpected(stored.error());
    // Another process may have stored its own key meanwhile; reading back adopts whatever the
    // store now holds.
    loaded = store.load();
    if (!loaded) return std::unexpected(loaded.error());
    if (!loaded->has_value()) {
      return std::unexpected(PlatformError::failed("protect", "the new key was not kept"));
    }
  }
  key.bytes = **loaded;
  // The CleansedKey destructor covers only its own copy, so the loaded one is wiped here.
  OPENSSL_cleanse((*loaded)->data(), (*loaded)->size());
  return {};
}

}  // namespace

LinuxPlatform::LinuxPlatform(LinuxPlatformOptions options)
    : LinuxPlatform(secret_service_key_store(), options) {}

LinuxPlatform::LinuxPlatform(std::shared_ptr<const ProtectionKeyStore> key_store,
                             LinuxPlatformOptions options)
    : key_store_(std::move(key_store)), options_(options) {}

std::expected<std::vector<std::uint8_t>, PlatformError> LinuxPlatform::protect(
    std::span<const std::uint8_t> data) const {
  // Checked before the key is loaded, so refused data never causes a key to be created.
  if (data.size() > kMaxProtectedBytes) {
    return std::unexpected(PlatformError::failed("dpapi", "data too large"));
  }
  CleansedKey key;
  if (auto ready = load_or_create_key(*key_store_, key); !ready) {
    return std::unexpected(ready.error());
  }
  // GCM must not use a nonce twice under one key, and this key serves every call, hence a random
  // nonce each time.
  SecretBoxNonce nonce{};
  if (auto filled = fill_random(nonce); !filled) {
    return std::unexpected(PlatformError::failed(
        "protect", "no randomness: " + describe_random_error(filled.error())));
  }
  return seal_secret_box(key.bytes, nonce, kProtectionLabel, data);
}

std::expected<std::vector<std::uint8_t>, PlatformError> LinuxPlatform::unprotect(
    std::span<const std::uint8_t> data) const {
  if (data.size() > kMaxProtectedBytes) {
    return std::unexpected(PlatformError::failed("dpapi", "data too large"));
  }
  auto loaded = key_store_->load();
  if (!loaded) return std::unexpected(loaded.error());
  if (!loaded->has_value()) {
    return std::unexpected(PlatformError::failed("unprotect", "no protection key for this user"));
  }
  CleansedKey key;
  key.bytes = **loaded;
  OPENSSL_cleanse((*loaded)->data(), (*loaded)->size());
  return open_secret_box(key.bytes, kProtectionLabel, data);
}

}  // namespace harventa::core
