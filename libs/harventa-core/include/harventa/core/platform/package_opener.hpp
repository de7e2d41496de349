#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <variant>

#include "harventa/core/hash.hpp"
#include "harventa/core/platform/platform_error.hpp"

namespace harventa::core {

// What became of a package run; the caller judges the exit code.
struct PackageOutcome {
  struct Exited {
    std::uint32_t code = 0;
    friend bool operator==(const Exited&, const Exited&) = default;
  };
  // The package's SHA-256 differs from the expected one; nothing was run.
  struct HashMismatch {
    friend bool operator==(const HashMismatch&, const HashMismatch&) = default;
  };
  // The user declined the launch.
  struct Cancelled {
    friend bool operator==(const Cancelled&, const Cancelled&) = default;
  };

  std::variant<Exited, HashMismatch, Cancelled> value;

  friend bool operator==(const PackageOutcome&, const PackageOutcome&) = default;
};

// Runs a verified installer package and waits for it to end.
class PackageOpener {
 public:
  virtual ~PackageOpener() = default;
  virtual std::expected<PackageOutcome, PlatformError> open_package(
      const std::filesystem::path& package, const Sha256Digest& expected) const = 0;
};

}  // namespace harventa::core
