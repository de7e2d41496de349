#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>

#include "harventa/core/platform/platform_error.hpp"

namespace harventa::core {

using ProtectionKey = std::array<std::uint8_t, 32>;

// Where the current user's protection key lives.
class ProtectionKeyStore {
 public:
  virtual ~ProtectionKeyStore() = default;
  // The stored key, or none when the user has none yet.
  virtual std::expected<std::optional<ProtectionKey>, PlatformError> load() const = 0;
  virtual std::expected<void, PlatformError> store(const ProtectionKey& key) const = 0;
};

// The key kept in the user's Secret Service (through libsecret).
std::shared_ptr<const ProtectionKeyStore> secret_service_key_store();

}  // namespace harventa::core
