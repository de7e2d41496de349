/*
 * Parses, compares and prints semantic versions, and parses and compares dotted OS versions.
 * parse_strict_semver limits the length, scans the whole grammar and then refuses build metadata
 * and large numbers, so malformed text is reported as invalid first. compare_semver relies on the
 * scanner having refused leading zeros in numeric identifiers. OS versions follow simpler rules
 * and don't use the scanner.
 */
#include "harventa/core/version.hpp"

#include <algorithm>
#include <string>
#include <tuple>

#include "ascii.hpp"

namespace harventa::core {
namespace {

bool is_identifier_char(char c) { return ascii::is_alnum(c) || c == '-'; }

// True for empty text as well, so callers that need a number must rule that out.
bool all_digits(std::string_view text) { return std::ranges::all_of(text, ascii::is_digit); }

// Reads the Semantic Versioning 2.0.0 grammar; the build part is checked but
// only reported as present.
class SemverScanner {
 public:
  // Keeps a view, so the text must outlive the scanner. pos_ is not reset, so one scanner serves
  // one scan.
  explicit SemverScanner(std::string_view text) : text_(text) {}

  std::expected<SemanticVersion, std::string> scan(bool& has_build) {
    SemanticVersion version;
    for (auto [field, name] :
         {std::pair{&version.major, "major"}, std::pair{&version.minor, "minor"},
          std::pair{&version.patch, "patch"}}) {
      // The dot is required before the second and third numbers. "1.2" fails with the patch
      // number's dot missing at byte 3.
      if (field != &version.major) {
        if (at_end() || peek() != '.')
          return invalid(std::string("expected \".\" before the ") + name + " number");
        ++pos_;
      }
      auto number = scan_number(name);
      if (!number) return std::unexpected(number.error());
      *field = *number;
    }
    if (!at_end() && peek() == '-') {
      ++pos_;
      // The leading-zero rule applies here but not to the build part: "1.0.0-01" is refused, while
      // "1.0.0+01" passes the scan.
      auto pre = scan_identifiers("pre-release", true);
      if (!pre) return std::unexpected(pre.error());
      version.pre = std::move(*pre);
    }
    has_build = !at_end() && peek() == '+';
    if (has_build) {
      ++pos_;
      auto build = scan_identifiers("build", false);
      if (!build) return std::unexpected(build.error());
    }
    if (!at_end()) return invalid("unexpected character");
    return version;
  }

 private:
  bool at_end() const { return pos_ >= text_.size(); }
  // Call only after at_end() has returned false.
  char peek() const { return text_[pos_]; }

  std::unexpected<std::string> invalid(std::string_view what) const {
    return std::unexpected(std::string(what) + " at byte " + std::to_string(pos_));
  }

  std::expected<std::uint64_t, std::string> scan_number(const char* name) {
    if (at_end() || !ascii::is_digit(peek()))
      return invalid(std::string("expected the ") + name + " number");
    const std::size_t start = pos_;
    std::uint64_t value = 0;
    while (!at_end() && ascii::is_digit(peek())) {
      const auto digit = static_cast<std::uint64_t>(peek() - '0');
      // Tested before multiplying, because the product would wrap. With 1844674407370955161 read
      // so far, a final 5 still fits and a 6 does not.
      if (value > (UINT64_MAX - digit) / 10) {
        // Goes back so that the message gives the start of the number.
        pos_ = start;
        return invalid(std::string("the ") + name + " number does not fit into 64 bits");
      }
      value = value * 10 + digit;
      ++pos_;
    }
    // A single "0" is fine; "01" is not.
    if (pos_ - start > 1 && text_[start] == '0') {
      pos_ = start;
      return invalid(std::string("the ") + name + " number has a leading zero");
    }
    return value;
  }

  // Dot-separated, non-empty identifiers up to the end or a "+".
  std::expected<std::vector<std::string>, std::string> scan_identifiers(const char* part,
                                                                        bool numeric_rule) {
    std::vector<std::string> identifiers;
    while (true) {
      const std::size_t start = pos_;
      while (!at_end() && is_identifier_char(peek())) ++pos_;
      const std::string_view identifier = text_.substr(start, pos_ - start);
      // Refuses "1.0.0-" as well as a double dot: "1.0.0-a..b" fails at byte 8.
      if (identifier.empty()) return invalid(std::string("empty ") + part + " identifier");
      // Applies to digits only, so "01a" is allowed.
      if (numeric_rule && identifier.size() > 1 && identifier[0] == '0' && all_digits(identifier)) {
        pos_ = start;
        return invalid(std::string("numeric ") + part + " identifier with a leading zero");
      }
      identifiers.emplace_back(identifier);
      // Stops on any other character without consuming it; scan then decides whether it is a "+"
      // or an error.
      if (at_end() || peek() != '.') return identifiers;
      ++pos_;
    }
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace

std::expected<SemanticVersion, VersionError> parse_strict_semver(std::string_view text) {
  if (text.size() > kMaxVersionTextBytes) return std::unexpected(VersionError::too_long());
  bool has_build = false;
  auto version = SemverScanner(text).scan(has_build);
  if (!version) return std::unexpected(VersionError::invalid(version.error()));
  // Checked after the scan, so "1.0.0+" is reported as invalid and "1.0.0+5" as build metadata.
  if (has_build) return std::unexpected(VersionError::build_metadata());
  const bool core_too_large = version->major > kMaxVersionComponent ||
                              version->minor > kMaxVersionComponent ||
                              version->patch > kMaxVersionComponent;
  // Judges size by length, with no conversion that could overflow. Leading zeros are already
  // refused, so ten digits mean at least 1,000,000,000.
  const bool pre_too_large = std::ranges::any_of(
      version->pre, [](const std::string& id) { return id.size() >= 10 && all_digits(id); });
  if (core_too_large || pre_too_large) {
    return std::unexpected(VersionError::component_too_large());
  }
  return std::move(*version);
}

std::string describe_version_error(const VersionError& error) {
  using Kind = VersionError::Kind;
  switch (error.kind) {
    case Kind::TooLong:
      return "version is longer than " + std::to_string(kMaxVersionTextBytes) + " characters";
    case Kind::Invalid:
      return "not a valid semantic version: " + error.detail;
    case Kind::BuildMetadata:
      return "build metadata (`+...`) is not allowed";
    case Kind::ComponentTooLarge:
      return "a numeric component is larger than " + std::to_string(kMaxVersionComponent);
  }
  // Reached only if kind holds none of the named values.
  return {};
}

// Follows Semantic Versioning precedence: core numbers first, then the pre-release identifiers
// from left to right.
std::strong_ordering compare_semver(const SemanticVersion& a, const SemanticVersion& b) {
  if (auto order = std::tie(a.major, a.minor, a.patch) <=> std::tie(b.major, b.minor, b.patch);
      order != 0) {
    return order;
  }
  // A release ranks above its pre-releases.
  if (a.pre.empty() != b.pre.empty()) {
    return a.pre.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  }
  const std::size_t common = std::min(a.pre.size(), b.pre.size());
  for (std::size_t i = 0; i < common; ++i) {
    const std::string& x = a.pre[i];
    const std::string& y = b.pre[i];
    const bool x_numeric = all_digits(x);
    const bool y_numeric = all_digits(y);
    std::strong_ordering order = std::strong_ordering::equal;
    // beta.9 comes before beta.10 because length 1 is below length 2; equal lengths compare digit
    // by digit.
    if (x_numeric && y_numeric) {
      // Without leading zeros, a longer number is the larger one.
      order = std::pair(x.size(), std::string_view(x)) <=> std::pair(y.size(), std::string_view(y));
    } else if (x_numeric != y_numeric) {
      // A numeric identifier ranks below one with letters: 1.0.0-1 comes before 1.0.0-alpha.
      order = x_numeric ? std::strong_ordering::less : std::strong_ordering::greater;
    } else {
      // Byte order, so capital letters come before small ones.
      order = std::string_view(x) <=> std::string_view(y);
    }
    if (order != 0) return order;
  }
  // With all shared identifiers equal, the longer list ranks higher: alpha comes before alpha.1.
  return a.pre.size() <=> b.pre.size();
}

// For a version from parse_strict_semver this gives back the same text, as leading zeros and build
// parts were refused.
std::string format_semver(const SemanticVersion& version) {
  std::string text = std::to_string(version.major) + "." + std::to_string(version.minor) + "." +
                     std::to_string(version.patch);
  for (std::size_t i = 0; i < version.pre.size(); ++i) {
    text += i == 0 ? '-' : '.';
    text += version.pre[i];
  }
  return text;
}

std::optional<OsVersion> parse_dotted_version(std::string_view text) {
  // Parts start at zero, so missing ones count as 0: "10.0" and "10.0.0" have equal parts but keep
  // their own text.
  OsVersion version{std::string(text), {}};
  std::size_t index = 0;
  std::size_t start = 0;
  while (true) {
    // Refuses text with more parts than the array holds, before anything is written past its end.
    if (index == version.parts.size()) return std::nullopt;
    const std::size_t dot = text.find('.', start);
    const std::string_view part =
        text.substr(start, dot == std::string_view::npos ? text.npos : dot - start);
    // Six digits give at most 999,999, which fits 32 bits. The empty test refuses "", "10." and
    // "10..1".
    if (part.empty() || part.size() > 6 || !all_digits(part)) return std::nullopt;
    if (part.size() > 1 && part[0] == '0') return std::nullopt;
    std::uint32_t value = 0;
    for (char c : part) value = value * 10 + static_cast<std::uint32_t>(c - '0');
    version.parts[index++] = value;
    if (dot == std::string_view::npos) return version;
    start = dot + 1;
  }
}

std::strong_ordering compare_os_versions(const OsVersion& a, const OsVersion& b) {
  // Compares numbers and ignores the text, so 10.9 comes before 10.15.
  return a.parts <=> b.parts;
}

}  // namespace harventa::core
