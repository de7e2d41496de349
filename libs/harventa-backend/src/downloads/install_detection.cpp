/*
 * Takes a snapshot of the matching entries in the plug-in folders and compares two such snapshots.
 * Each entry, a single file or a whole folder tree, is reduced to a fingerprint of total size,
 * file count and newest modification time. A caller scans before and after an installer runs and
 * passes both results to changed_entries, which names the entries that are new or differ. File
 * system errors end the affected part of a scan without an exception.
 */
#include "downloads/install_detection.hpp"

#include <sys/stat.h>

namespace harventa::backend {
namespace {

constexpr unsigned kMaxDepth = 8;
constexpr std::uint64_t kMaxFiles = 10'000;

bool same_ascii_letters(std::string_view a, std::string_view b) {
  // Folds only A to Z, so the result does not depend on the locale and other bytes must match
  // exactly.
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The text after the last dot; none when the name's only dot is its first
// character. A wanted extension of valid UTF-8 only matches valid UTF-8.
bool has_extension(std::string_view name, std::string_view extension) {
  const std::size_t dot = name.rfind('.');
  // "Comp.vst3" yields "vst3", while ".vst3" has its only dot at position 0 and yields nothing.
  if (dot == std::string_view::npos || dot == 0) return false;
  return same_ascii_letters(name.substr(dot + 1), extension);
}

FileTime modified_time(const struct stat& info) {
  return FileTime(std::chrono::seconds(info.st_mtim.tv_sec) +
                  std::chrono::nanoseconds(info.st_mtim.tv_nsec));
}

void note_time(Fingerprint& fingerprint, FileTime time) {
  if (!fingerprint.newest_modified || *fingerprint.newest_modified < time) {
    fingerprint.newest_modified = time;
  }
}

// Adds what lies at `path` (`depth` levels below the matching entry).
void fingerprint_entry(const std::filesystem::path& path, unsigned depth,
                       Fingerprint& fingerprint) {
  struct stat info {};
  // lstat describes a link itself and not its target, so a link is neither a regular file nor a
  // folder below and adds nothing.
  if (::lstat(path.c_str(), &info) != 0) return;
  if (S_ISREG(info.st_mode)) {
    fingerprint.size_sum += static_cast<std::uint64_t>(info.st_size);
    ++fingerprint.file_count;
    note_time(fingerprint, modified_time(info));
    return;
  }
  // The matching entry is at depth 0. A file at depth 8 still counts, but a folder at depth 8 is
  // not opened and its time is not noted.
  if (!S_ISDIR(info.st_mode) || depth >= kMaxDepth) return;  // links are not followed
  note_time(fingerprint, modified_time(info));
  std::error_code error;
  // The error_code forms report failure through `error`, which ends the loop; what was counted up
  // to then stays.
  for (std::filesystem::directory_iterator entries(path, error), end; !error && entries != end;
       entries.increment(error)) {
    // Checked before each entry, so once the limit is reached every enclosing call stops at its
    // next entry too.
    if (fingerprint.file_count >= kMaxFiles) return;
    fingerprint_entry(entries->path(), depth + 1, fingerprint);
  }
}

}  // namespace

FolderSnapshot scan_plugin_folders(std::span<const std::filesystem::path> folders,
                                   std::string_view extension) {
  FolderSnapshot snapshot;
  for (const std::filesystem::path& folder : folders) {
    std::error_code error;
    for (std::filesystem::directory_iterator entries(folder, error), end; !error && entries != end;
         entries.increment(error)) {
      const std::filesystem::path& path = entries->path();
      if (!has_extension(path.filename().native(), extension)) continue;
      Fingerprint fingerprint;
      fingerprint_entry(path, 0, fingerprint);
      // Assigning by path means that a folder listed twice gives one entry, not two.
      snapshot[path] = fingerprint;
    }
  }
  return snapshot;
}

std::vector<std::filesystem::path> changed_entries(const FolderSnapshot& before,
                                                   const FolderSnapshot& after) {
  std::vector<std::filesystem::path> changed;
  for (const auto& [path, fingerprint] : after) {
    // Empty folders and links have a count of 0 and prove no installation, even when they are new.
    if (fingerprint.file_count == 0) continue;
    const auto old = before.find(path);
    // Only `after` is walked, so entries that were removed are not reported.
    if (old == before.end() || old->second != fingerprint) changed.push_back(path);
  }
  return changed;
}

}  // namespace harventa::backend
