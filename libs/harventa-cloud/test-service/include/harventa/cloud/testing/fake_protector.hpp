#pragma once

#include <atomic>

#include "harventa/core/platform/secret_protector.hpp"

namespace harventa::cloud::test_support {

// Marks and reverses the bytes; refuses what it did not protect, and fails on
// request, for good or as a keyring that is not available now.
class FakeProtector final : public core::SecretProtector {
 public:
  std::expected<std::vector<std::uint8_t>, core::PlatformError> protect(
      std::span<const std::uint8_t> data) const override {
    if (fail_protect) return std::unexpected(core::PlatformError::failed("dpapi", "refused"));
    std::vector<std::uint8_t> out{'P', 'R', 'O', 'T'};
    out.insert(out.end(), data.rbegin(), data.rend());
    return out;
  }

  std::expected<std::vector<std::uint8_t>, core::PlatformError> unprotect(
      std::span<const std::uint8_t> data) const override {
    if (not_available) {
      return std::unexpected(
          core::PlatformError::not_available("secret service", "the keyring is locked"));
    }
    if (data.size() < 4 || data[0] != 'P' || data[1] != 'R' || data[2] != 'O' || data[3] != 'T') {
      return std::unexpected(core::PlatformError::failed("dpapi", "foreign data"));
    }
    return std::vector<std::uint8_t>(data.rbegin(), data.rend() - 4);
  }

  std::atomic<bool> fail_protect = false;
  std::atomic<bool> not_available = false;
};

}  // namespace harventa::cloud::test_support
