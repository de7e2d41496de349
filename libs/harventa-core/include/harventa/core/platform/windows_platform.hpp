#pragma once

#include "harventa/core/platform/package_opener.hpp"
#include "harventa/core/platform/secret_protector.hpp"
#include "harventa/core/platform/url_opener.hpp"

namespace harventa::core {

// The platform services on Windows. It has no state: copies behave alike and
// any thread may call them at once; every call blocks until Windows answers.
class WindowsPlatform final : public UrlOpener, public SecretProtector, public PackageOpener {
 public:
  // Hands an https or loopback http address to the shell's "open" verb.
  std::expected<void, PlatformError> open_url(std::string_view url) const override;

  // DPAPI for the current Windows user, bound to the protection label.
  std::expected<std::vector<std::uint8_t>, PlatformError> protect(
      std::span<const std::uint8_t> data) const override;
  std::expected<std::vector<std::uint8_t>, PlatformError> unprotect(
      std::span<const std::uint8_t> data) const override;

  // Holds the package open against writers and deleters from before it is
  // hashed until the installer it starts has ended; waits without a time limit.
  std::expected<PackageOutcome, PlatformError> open_package(
      const std::filesystem::path& package, const Sha256Digest& expected) const override;
};

}  // namespace harventa::core
