#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace harventa::core {

// Files that others may read, and files for the user alone (both less the umask).
inline constexpr std::filesystem::perms kSharedFileMode =
    std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
    std::filesystem::perms::group_read | std::filesystem::perms::others_read;
inline constexpr std::filesystem::perms kPrivateFileMode =
    std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;
// Only the user may enter a private folder.
inline constexpr std::filesystem::perms kPrivateFolderMode = std::filesystem::perms::owner_all;

// The whole file, or file_too_large when it holds more than `limit` bytes.
std::expected<std::string, std::error_code> read_file_limited(const std::filesystem::path& path,
                                                              std::size_t limit);

// Replaces `path` with `bytes` through a sibling temporary file of its own
// (created with `mode`), flushed to disk before it is renamed over the target;
// the folder is flushed after the rename. Readers see the old file or the new
// one, and concurrent writers never share a temporary file. Missing folders
// are created private (create_private_folders); a failed write removes its
// temporary file.
std::expected<void, std::error_code> write_file_replacing(
    const std::filesystem::path& path, std::string_view bytes,
    std::filesystem::perms mode = kSharedFileMode);

// Creates the folder and its missing parents, each private (0700); an
// existing folder is kept as it is. The error names the folder that could not
// be made.
std::expected<void, std::filesystem::filesystem_error> create_private_folders(
    const std::filesystem::path& folder);

// What a file on disk is, to tell whether it is still the one written last:
// its identity (device and inode), size and modification time.
struct FileStamp {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t modified_seconds = 0;
  std::int64_t modified_nanoseconds = 0;
  bool operator==(const FileStamp&) const = default;
};

// None when nothing is at `path` or it cannot be looked at.
std::optional<FileStamp> file_stamp(const std::filesystem::path& path);

// Removes the temporary files of write_file_replacing in `folder` whose
// process ended before renaming them (a crash); those of running processes,
// this one included, stay.
void remove_stale_temporary_files(const std::filesystem::path& folder);

}  // namespace harventa::core
