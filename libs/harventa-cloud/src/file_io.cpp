/*
 * Reads files up to a size limit and writes them so that a reader of the target sees either the
 * old content or the new. A replacing write goes to a uniquely named temporary file in the same
 * folder, is synced, and is then renamed over the target. Errors come back as error codes taken
 * from errno or from the filesystem library.
 */
#include "harventa/cloud/file_io.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "harventa/core/platform/unique_fd.hpp"

namespace harventa::cloud {
namespace {

using std::filesystem::perms;
constexpr perms kReplacedFileMode =
    perms::owner_read | perms::owner_write | perms::group_read | perms::others_read;

// Has to be called straight after the failing call, before another one changes errno.
std::error_code last_error() { return {errno, std::system_category()}; }

// The process id separates processes and the atomic counter separates threads and calls. For
// data.json, process 41 and counter 0 this gives data.41-0.tmp. Staying in the target's folder
// keeps the rename within one directory.
std::filesystem::path unique_temporary_path(const std::filesystem::path& path) {
  static std::atomic<unsigned long> counter{0};
  std::filesystem::path temporary = path;
  temporary.replace_extension();
  std::string suffix = ".";
  suffix.append(std::to_string(::getpid())).append("-").append(std::to_string(counter++));
  temporary += suffix.append(".tmp");
  return temporary;
}

}  // namespace

std::expected<std::string, std::error_code> read_file_limited(const std::filesystem::path& path,
                                                              std::size_t limit) {
  core::UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) return std::unexpected(last_error());
  std::string bytes;
  char buffer[64 * 1024];
  // Reads on while the size is at or under the limit, so a file of exactly the limit gets one more
  // read, which returns 0 and ends it. One byte more leaves the loop and is an error.
  while (bytes.size() <= limit) {
    ssize_t got = ::read(file.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::unexpected(last_error());
    if (got == 0) return bytes;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  return std::unexpected(std::make_error_code(std::errc::file_too_large));
}

std::expected<void, std::error_code> write_file_synced(const std::filesystem::path& path,
                                                       std::string_view bytes,
                                                       std::filesystem::perms mode) {
  core::UniqueFd file(
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, static_cast<mode_t>(mode)));
  if (file.get() < 0) return std::unexpected(last_error());
  // A write may take only part of the data, so the rest is offered again; an interrupted call is
  // simply repeated.
  while (!bytes.empty()) {
    ssize_t written = ::write(file.get(), bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return std::unexpected(last_error());
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  // The data must reach the disk before a caller renames the file, or a crash could leave the new
  // name with incomplete content.
  if (::fsync(file.get()) != 0) return std::unexpected(last_error());
  // Closes explicitly because a close error would be lost in the destructor.
  if (std::error_code error = file.close()) return std::unexpected(error);
  return {};
}

std::expected<void, std::error_code> write_file_replacing(const std::filesystem::path& path,
                                                          std::string_view bytes) {
  std::error_code error;
  if (path.has_parent_path()) {
    std::filesystem::create_directories(path.parent_path(), error);
    if (error) return std::unexpected(error);
  }
  std::filesystem::path temporary = unique_temporary_path(path);
  if (auto written = write_file_synced(temporary, bytes, kReplacedFileMode); !written)
    error = written.error();
  // Runs only after a complete, synced write; until then the target is untouched.
  if (!error) std::filesystem::rename(temporary, path, error);
  if (error) {
    // A separate code keeps a failed cleanup from overwriting the error that is returned.
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    return std::unexpected(error);
  }
  // Make the rename itself durable; the new content is in place either way.
  if (path.has_parent_path()) {
    core::UniqueFd folder(::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() >= 0) ::fsync(folder.get());
  }
  return {};
}

}  // namespace harventa::cloud
