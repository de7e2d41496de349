#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "harventa/core/platform/unique_fd.hpp"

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

// The temporary file that will replace `path`, made before its content is
// known: `reserve` bytes are written to it at once, so that a folder that is
// read-only or full fails here, before anything hangs on the new content.
// Missing folders are created private; a replacement dropped uncommitted
// removes its temporary file.
class FileReplacement {
 public:
  static std::expected<FileReplacement, std::error_code> prepare(
      const std::filesystem::path& path, std::size_t reserve = 0,
      std::filesystem::perms mode = kSharedFileMode);
  FileReplacement(FileReplacement&& other) noexcept;
  FileReplacement& operator=(FileReplacement&&) = delete;
  ~FileReplacement();

  // Writes `bytes` over the reserve, flushes the file to disk, renames it over
  // the target and flushes the folder; once only. A failure removes the
  // temporary file and leaves the target as it was.
  std::expected<void, std::error_code> commit(std::string_view bytes);

 private:
  FileReplacement(std::filesystem::path path, std::filesystem::path temporary, UniqueFd file)
      : path_(std::move(path)), temporary_(std::move(temporary)), file_(std::move(file)) {}
  void discard();

  std::filesystem::path path_;
  std::filesystem::path temporary_;  // empty once committed or discarded
  UniqueFd file_;
};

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

// A small file as written last: its stamp just after the write, and its bytes.
struct WrittenFile {
  FileStamp stamp;
  std::string bytes;
};

// What is at `path` once `bytes` have been written there (or read from it);
// none when it cannot be looked at.
std::optional<WrittenFile> written_file(const std::filesystem::path& path, std::string bytes);

// Whether the file at `path` is still the one written: the same stamp and the
// same bytes. The bytes are compared too: where modification times have whole
// seconds, an edit of the same size in the second of the write keeps the stamp.
bool is_still_written(const std::filesystem::path& path, const WrittenFile& written);

// Removes the temporary files of write_file_replacing in `folder` whose
// process ended before renaming them (a crash); those of running processes,
// this one included, stay.
void remove_stale_temporary_files(const std::filesystem::path& folder);

}  // namespace harventa::core
