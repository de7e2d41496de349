#pragma once

#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "harventa/core/version.hpp"

// installs.json: the products that real package downloads installed, with
// their versions, so they count as installed after a restart.
namespace harventa::backend {

using InstalledVersions = std::map<std::string, core::SemanticVersion>;

// One JSON object of strings (a key given twice keeps its last value), with
// nothing but white space after it.
std::expected<std::map<std::string, std::string>, std::string> parse_installs_file(
    std::string_view text);

// Two-space indented, keys in byte order, no final line break; "{}" when empty.
std::string encode_installs_file(const InstalledVersions& installs);

class InstallsFile {
 public:
  explicit InstallsFile(std::filesystem::path path) : path_(std::move(path)) {}

  // The file's entries whose version is a strict semantic version. No file
  // gives none. A file that cannot be read or parsed is moved aside, never
  // overwritten, and reported on standard error.
  InstalledVersions load();

  // Replaces the file through a renamed temporary file when its content would
  // change; a failure is retried by the next call.
  void save(const InstalledVersions& installs);

 private:
  std::filesystem::path path_;
  std::optional<std::string> written_;
  bool writable_ = true;  // false when a damaged file could not be moved aside
};

}  // namespace harventa::backend
