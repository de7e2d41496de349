#pragma once

#include <chrono>
#include <memory>
#include <string_view>

#include "harventa/core/platform/package_opener.hpp"
#include "harventa/core/platform/protection_key_store.hpp"
#include "harventa/core/platform/protection_label.hpp"
#include "harventa/core/platform/secret_protector.hpp"
#include "harventa/core/platform/url_opener.hpp"

namespace harventa::core {

struct LinuxPlatformOptions {
  // How long open_url waits for xdg-open to end; one still running after
  // that (a browser kept in the foreground) counts as opened.
  std::chrono::milliseconds opener_wait{std::chrono::seconds(10)};
};

// The platform services on Linux. Copies share the key store and behave alike.
class LinuxPlatform final : public UrlOpener, public SecretProtector, public PackageOpener {
 public:
  // Protects with the key kept in the Secret Service.
  explicit LinuxPlatform(LinuxPlatformOptions options = {});
  explicit LinuxPlatform(std::shared_ptr<const ProtectionKeyStore> key_store,
                         LinuxPlatformOptions options = {});

  // Starts `xdg-open` for an https or loopback http address.
  std::expected<void, PlatformError> open_url(std::string_view url) const override;

  // AES-256-GCM with the user's key and the label as associated data.
  std::expected<std::vector<std::uint8_t>, PlatformError> protect(
      std::span<const std::uint8_t> data) const override;
  std::expected<std::vector<std::uint8_t>, PlatformError> unprotect(
      std::span<const std::uint8_t> data) const override;

  // Runs a sealed in-memory copy of the package (a program: ELF or "#!"
  // script) once the copy's SHA-256 matches, and waits for it without a time
  // limit. What happens to the file on disk meanwhile changes nothing that runs.
  std::expected<PackageOutcome, PlatformError> open_package(
      const std::filesystem::path& package, const Sha256Digest& expected) const override;

 private:
  std::shared_ptr<const ProtectionKeyStore> key_store_;
  LinuxPlatformOptions options_;
};

}  // namespace harventa::core
