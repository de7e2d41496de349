/*
 * Loads, checks and saves a JSON object that maps product ids to version strings. The map in
 * memory leads once loaded: record changes it and writes it out whole, while keep_written compares
 * the file on disk with the last successful write and repeats the write if they differ. Loading
 * comes first, since a write before it would replace entries not yet read.
 */
#include "installs/installs_file.hpp"

#include <iostream>
#include <nlohmann/json.hpp>
#include <system_error>

#include "harventa/core/json.hpp"
#include "harventa/core/platform/file_io.hpp"
#include "harventa/core/time.hpp"

namespace harventa::backend {
namespace {

constexpr std::size_t kMaxInstallsFileBytes = 4 * 1024 * 1024;

std::expected<std::map<std::string, std::string>, InstallsFileError> read_entries(
    const std::filesystem::path& path) {
  auto text = core::read_file_limited(path, kMaxInstallsFileBytes);
  if (!text) return std::unexpected(InstallsFileError::unreadable(text.error().message()));
  return parse_installs_file(*text);
}

std::filesystem::path aside_path(const std::filesystem::path& path) {
  auto aside = path;
  aside += ".unreadable-" + std::to_string(core::now_unix_seconds());
  return aside;
}

}  // namespace

std::string describe_installs_file_error(const InstallsFileError& error) {
  switch (error.kind) {
    case InstallsFileError::Kind::NotAnObject:
      return "not a JSON object";
    case InstallsFileError::Kind::VersionNotText:
      return "the version of " + error.detail + " is not a string";
    case InstallsFileError::Kind::Unreadable:
    case InstallsFileError::Kind::InvalidJson:
      break;
  }
  return error.detail;
}

std::expected<std::map<std::string, std::string>, InstallsFileError> parse_installs_file(
    std::string_view text) {
  // A product id given twice keeps its later version.
  auto document = core::read_json_strict(text, [](int, std::string_view) { return true; });
  if (!document)
    return std::unexpected(
        InstallsFileError::invalid_json(core::describe_json_error(document.error())));
  if (!document->is_object()) return std::unexpected(InstallsFileError::not_an_object());
  std::map<std::string, std::string> entries;
  for (const auto& [product_id, version] : document->items()) {
    // One version that is not a string rejects the whole document, unlike a string that is no
    // valid version, which load merely skips.
    if (!version.is_string())
      return std::unexpected(InstallsFileError::version_not_text(product_id));
    entries.emplace(product_id, version.get<std::string>());
  }
  return entries;
}

std::string encode_installs_file(const InstalledVersions& installs) {
  core::Json object = core::Json::object();
  for (const auto& [product_id, version] : installs)
    object[product_id] = core::format_semver(version);
  return core::write_json_pretty(object);
}

InstalledVersions InstallsFile::load() {
  std::lock_guard lock(mutex_);
  std::error_code error;
  // When the check itself fails, the file is not taken for absent; reading goes on and reports the
  // reason.
  if (!std::filesystem::exists(path_, error) && !error) return {};
  auto entries = read_entries(path_);
  if (!entries) {
    auto aside = aside_path(path_);
    // The damaged file must leave its path before any record, whose write would replace it.
    std::filesystem::rename(path_, aside, error);
    if (error) {
      // Later installs are still kept in memory, but write leaves the disk alone for the life of
      // this object.
      writable_ = false;
      std::cerr
          << "[harventa] installs file not readable and left in place, installs of this run are "
             "not saved: "
          << describe_installs_file_error(entries.error()) << "\n";
    } else {
      std::cerr << "[harventa] installs file not readable, kept as " << aside.string() << ": "
                << describe_installs_file_error(entries.error()) << "\n";
    }
    return {};
  }
  for (const auto& [product_id, text] : *entries) {
    // A text such as "1.2" is no strict semantic version; its entry is left out here and so also
    // from the next write.
    if (auto version = core::parse_strict_semver(text)) installs_.emplace(product_id, *version);
  }
  return installs_;
}

void InstallsFile::record(const std::string& product_id, const core::SemanticVersion& version) {
  std::lock_guard lock(mutex_);
  // A new product is inserted with its version and goes on to the write; a known one returns early
  // only if its version is unchanged, which saves a write when the same download is recorded
  // twice.
  const auto [entry, added] = installs_.try_emplace(product_id, version);
  if (!added && entry->second == version) return;
  entry->second = version;
  write();
}

void InstallsFile::keep_written() {
  std::lock_guard lock(mutex_);
  if (!written_ || !core::is_still_written(path_, *written_)) write();
}

void InstallsFile::write() {
  if (!writable_) return;
  std::string text = encode_installs_file(installs_);
  if (core::write_file_replacing(path_, text)) {
    // The text is moved only after the write has used it, and is kept for the comparison in
    // keep_written.
    written_ = core::written_file(path_, std::move(text));
  } else {
    // Forgetting the last write makes the next keep_written try again, even if an older file is
    // still in place.
    written_.reset();
  }
}

}  // namespace harventa::backend
