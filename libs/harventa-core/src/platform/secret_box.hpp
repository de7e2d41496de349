#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "harventa/core/platform/platform_error.hpp"
#include "harventa/core/platform/protection_key_store.hpp"

namespace harventa::core {

// A sealed blob: format byte, 12-byte nonce, AES-256-GCM ciphertext, 16-byte tag.
inline constexpr std::uint8_t kSecretBoxFormat = 1;
inline constexpr std::size_t kSecretBoxNonceBytes = 12;
inline constexpr std::size_t kSecretBoxTagBytes = 16;
inline constexpr std::size_t kSecretBoxOverhead = 1 + kSecretBoxNonceBytes + kSecretBoxTagBytes;

using SecretBoxNonce = std::array<std::uint8_t, kSecretBoxNonceBytes>;

// Seals for protect: a failure is that step's.
std::expected<std::vector<std::uint8_t>, PlatformError> seal_secret_box(
    const ProtectionKey& key, const SecretBoxNonce& nonce, std::string_view associated_data,
    std::span<const std::uint8_t> plaintext);

// Opens for unprotect: a failure is that step's.
std::expected<std::vector<std::uint8_t>, PlatformError> open_secret_box(
    const ProtectionKey& key, std::string_view associated_data, std::span<const std::uint8_t> blob);

}  // namespace harventa::core
