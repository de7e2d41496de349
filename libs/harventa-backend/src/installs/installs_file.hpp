#pragma once

#include <expected>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "harventa/core/platform/file_io.hpp"
#include "harventa/core/version.hpp"

// installs.json: the products that real package downloads installed, with
// their versions, so they count as installed after a restart.
namespace harventa::backend {

using InstalledVersions = std::map<std::string, core::SemanticVersion>;

// Why the installs file gave no entries.
struct InstallsFileError {
  enum class Kind {
    Unreadable,   // the file could not be read
    InvalidJson,  // not one JSON document with nothing but white space after it
    NotAnObject,
    VersionNotText,  // a product's version is not a string
  };
  Kind kind;
  // Unreadable, InvalidJson: the reader's text; VersionNotText: the product id.
  std::string detail;

  static InstallsFileError unreadable(std::string text) {
    return {Kind::Unreadable, std::move(text)};
  }
  static InstallsFileError invalid_json(std::string text) {
    return {Kind::InvalidJson, std::move(text)};
  }
  static InstallsFileError not_an_object() { return {Kind::NotAnObject, {}}; }
  static InstallsFileError version_not_text(std::string product_id) {
    return {Kind::VersionNotText, std::move(product_id)};
  }
  friend bool operator==(const InstallsFileError&, const InstallsFileError&) = default;
};

std::string describe_installs_file_error(const InstallsFileError& error);

// One JSON object of strings (a key given twice keeps its last value), with
// nothing but white space after it.
std::expected<std::map<std::string, std::string>, InstallsFileError> parse_installs_file(
    std::string_view text);

// Two-space indented, keys in byte order, no final line break; "{}" when empty.
std::string encode_installs_file(const InstalledVersions& installs);

// The installs that the file keeps, and the file. Safe to use from several
// threads: download workers record their installs as they complete.
class InstallsFile {
 public:
  explicit InstallsFile(std::filesystem::path path) : path_(std::move(path)) {}

  // The file's entries whose version is a strict semantic version, which the
  // file keeps from then on. No file gives none. A file that cannot be read
  // or parsed is moved aside, never overwritten, and reported on standard
  // error.
  InstalledVersions load();

  // Keeps the product at this version and writes the file at once.
  void record(const std::string& product_id, const core::SemanticVersion& version);

  // Writes the file again unless it is the one written last: a missing file,
  // one replaced or changed since (identity, size, modification time or
  // content), and a failed write are written again.
  void keep_written();

 private:
  // Replaces the file through a renamed temporary file; the caller holds mutex_.
  void write();

  const std::filesystem::path path_;
  std::mutex mutex_;  // guards what follows
  InstalledVersions installs_;
  std::optional<core::WrittenFile> written_;  // the file as written last
  bool writable_ = true;                      // false when a damaged file could not be moved aside
};

}  // namespace harventa::backend
