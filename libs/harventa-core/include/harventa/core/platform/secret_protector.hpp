#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <vector>

#include "harventa/core/platform/platform_error.hpp"

namespace harventa::core {

// Protects secrets for the current user: only that user can unprotect them.
class SecretProtector {
 public:
  virtual ~SecretProtector() = default;
  virtual std::expected<std::vector<std::uint8_t>, PlatformError> protect(
      std::span<const std::uint8_t> data) const = 0;
  virtual std::expected<std::vector<std::uint8_t>, PlatformError> unprotect(
      std::span<const std::uint8_t> data) const = 0;
};

}  // namespace harventa::core
