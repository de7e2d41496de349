#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

// Confirms that an installer put a plug-in into the plug-in folders, by
// comparing the folders' matching entries before and after it ran.
namespace harventa::backend {

using FileTime = std::chrono::time_point<std::chrono::system_clock, std::chrono::nanoseconds>;

// What one plug-in entry holds: files counted at most 8 levels below it, at
// most 10,000 of them; links are neither counted nor followed.
struct Fingerprint {
  std::uint64_t size_sum = 0;
  std::uint64_t file_count = 0;
  std::optional<FileTime> newest_modified;  // of the files and folders seen

  friend bool operator==(const Fingerprint&, const Fingerprint&) = default;
};

// Entry path → fingerprint, ordered by path.
using FolderSnapshot = std::map<std::filesystem::path, Fingerprint>;

// The direct entries of each folder whose extension equals `extension` (no
// dot; ASCII letters compared without regard to case). Folders and entries
// that cannot be read are left out.
FolderSnapshot scan_plugin_folders(std::span<const std::filesystem::path> folders,
                                   std::string_view extension);

// The entries of `after` that `before` lacks or holds with another
// fingerprint and that hold at least one file, in `after`'s order.
std::vector<std::filesystem::path> changed_entries(const FolderSnapshot& before,
                                                   const FolderSnapshot& after);

}  // namespace harventa::backend
