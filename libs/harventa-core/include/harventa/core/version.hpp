#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace harventa::core {

// A semantic version without build metadata; each number at most 999,999,999
// and each all-digit pre-release identifier at most 9 digits long.
struct SemanticVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre;

  friend bool operator==(const SemanticVersion&, const SemanticVersion&) = default;
};

struct VersionError {
  enum class Kind { TooLong, Invalid, BuildMetadata, ComponentTooLarge };
  Kind kind;
  std::string detail;  // Invalid: the first grammar violation

  static VersionError too_long() { return {Kind::TooLong, {}}; }
  static VersionError invalid(std::string detail) { return {Kind::Invalid, std::move(detail)}; }
  static VersionError build_metadata() { return {Kind::BuildMetadata, {}}; }
  static VersionError component_too_large() { return {Kind::ComponentTooLarge, {}}; }

  friend bool operator==(const VersionError&, const VersionError&) = default;
};

inline constexpr std::size_t kMaxVersionTextBytes = 64;
inline constexpr std::uint64_t kMaxVersionComponent = 999'999'999;

std::expected<SemanticVersion, VersionError> parse_strict_semver(std::string_view text);
std::string describe_version_error(const VersionError& error);
std::strong_ordering compare_semver(const SemanticVersion& a, const SemanticVersion& b);
std::string format_semver(const SemanticVersion& version);

// An operating system version of one to four dot-separated numbers, each at
// most 999,999; missing parts count as 0.
struct OsVersion {
  std::string text;
  std::array<std::uint32_t, 4> parts{};

  friend bool operator==(const OsVersion&, const OsVersion&) = default;
};

std::optional<OsVersion> parse_dotted_version(std::string_view text);
std::strong_ordering compare_os_versions(const OsVersion& a, const OsVersion& b);

}  // namespace harventa::core
