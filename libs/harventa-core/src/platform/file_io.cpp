/*
 * Replaces files by writing a temporary beside the target and renaming it over, so a reader of the
 * path finds the old content or the new, not a mix. FileReplacement::prepare makes missing
 * folders, the temporary and an optional reserve; commit writes, syncs and renames; destruction
 * without a commit removes the temporary. The temporary's name carries its writer's process id, by
 * which remove_stale_temporary_files tells leftovers of ended processes. Stamps and remembered
 * bytes show whether a file is still the one written.
 */
#include "harventa/core/platform/file_io.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <optional>

#include "harventa/core/platform/system_error.hpp"
#include "harventa/core/platform/unique_fd.hpp"

namespace harventa::core {
namespace {

constexpr std::string_view kTemporarySuffix = ".tmp";

// "<name>.<process id>-<counter>.tmp" beside the target.
std::filesystem::path unique_temporary_path(const std::filesystem::path& path) {
  // Shared by all threads, so two calls in one process get different names. For data.json in
  // process 42 the first call gives data.json.42-0.tmp.
  static std::atomic<unsigned long> counter{0};
  std::string suffix = ".";
  suffix.append(std::to_string(::getpid())).append("-").append(std::to_string(counter++));
  suffix.append(kTemporarySuffix);
  std::filesystem::path temporary = path;
  temporary += suffix;
  return temporary;
}

std::optional<pid_t> parse_process_id(std::string_view digits) {
  pid_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // The whole text must parse, and to a positive id: kill() takes 0 and negative numbers as
  // process groups, so they must not reach is_running.
  if (error != std::errc() || end != digits.data() + digits.size() || value <= 0) {
    return std::nullopt;
  }
  return value;
}

// The process that wrote a temporary file of unique_temporary_path's form.
std::optional<pid_t> temporary_file_writer(std::string_view name) {
  if (!name.ends_with(kTemporarySuffix)) return std::nullopt;
  name.remove_suffix(kTemporarySuffix.size());
  // The last dot starts the tag, so dots in the target's own name do no harm:
  // account.bin.42-17.tmp gives the tag 42-17.
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  const std::string_view tag = name.substr(dot + 1);
  const std::size_t dash = tag.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const std::string_view counter = tag.substr(dash + 1);
  if (counter.empty() || counter.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  return parse_process_id(tag.substr(0, dash));
}

// Signal 0 delivers nothing and only checks that the process exists; EPERM means that it exists
// but may not be signalled.
bool is_running(pid_t process) { return ::kill(process, 0) == 0 || errno == EPERM; }

std::expected<void, std::error_code> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return std::unexpected(last_system_error());
    // write() may take fewer bytes than asked, so the next round goes on from where it stopped.
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

}  // namespace

std::expected<std::string, std::error_code> read_file_limited(const std::filesystem::path& path,
                                                              std::size_t limit) {
  UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) return std::unexpected(last_system_error());
  std::string bytes;
  char buffer[64 * 1024];
  // A file of exactly `limit` bytes goes round once more and returns at the read of 0; one byte
  // more ends the loop. Counting what is read also suits /proc files, whose reported size is 0.
  while (bytes.size() <= limit) {
    const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::unexpected(last_system_error());
    if (got == 0) return bytes;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  return std::unexpected(std::make_error_code(std::errc::file_too_large));
}

std::expected<void, std::filesystem::filesystem_error> create_private_folders(
    const std::filesystem::path& folder) {
  std::filesystem::path partial;
  for (const auto& part : folder.lexically_normal()) {
    partial /= part;
    // A trailing slash gives an empty last part, and the root needs no making.
    if (part.empty() || partial == partial.root_path()) continue;
    if (::mkdir(partial.c_str(), static_cast<mode_t>(kPrivateFolderMode)) == 0) continue;
    int error = errno;
    // An existing folder, or a link to one, counts as success, also when another process made it a
    // moment ago. Anything else in the way is reported as ENOTDIR.
    if (error == EEXIST) {
      struct stat info {};
      if (::stat(partial.c_str(), &info) != 0) {
        error = errno;
      } else if (S_ISDIR(info.st_mode)) {
        continue;
      } else {
        error = ENOTDIR;
      }
    }
    return std::unexpected(std::filesystem::filesystem_error(
        "cannot create the folder", partial, std::error_code(error, std::system_category())));
  }
  return {};
}

std::expected<FileReplacement, std::error_code> FileReplacement::prepare(
    const std::filesystem::path& path, std::size_t reserve, std::filesystem::perms mode) {
  if (path.has_parent_path()) {
    if (auto made = create_private_folders(path.parent_path()); !made) {
      return std::unexpected(made.error().code());
    }
  }
  std::filesystem::path temporary = unique_temporary_path(path);
  UniqueFd file(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                       static_cast<unsigned>(mode)));
  if (file.get() < 0) return std::unexpected(last_system_error());
  // From here the replacement owns the temporary, so the early return below removes it through the
  // destructor.
  FileReplacement replacement(path, std::move(temporary), std::move(file));
  if (reserve > 0) {
    // Zeros are written rather than the size set, since growing a file by its size alone need not
    // take any blocks.
    if (auto reserved = write_all(replacement.file_.get(), std::string(reserve, '\0')); !reserved) {
      return std::unexpected(reserved.error());
    }
  }
  return replacement;
}

// An empty temporary_ marks a replacement with nothing left to remove. A moved-from path need not
// be empty, so it is exchanged for an empty one.
FileReplacement::FileReplacement(FileReplacement&& other) noexcept
    : path_(std::move(other.path_)),
      temporary_(std::exchange(other.temporary_, {})),
      file_(std::move(other.file_)) {}

FileReplacement::~FileReplacement() { discard(); }

void FileReplacement::discard() {
  if (temporary_.empty()) return;
  (void)file_.close();
  std::error_code ignored;
  std::filesystem::remove(temporary_, ignored);
  temporary_.clear();
}

std::expected<void, std::error_code> FileReplacement::commit(std::string_view bytes) {
  if (temporary_.empty())
    return std::unexpected(std::make_error_code(std::errc::bad_file_descriptor));
  std::error_code error;
  // Written over the reserve, whose blocks the content then takes; the rest
  // of the reserve is cut off.
  if (::lseek(file_.get(), 0, SEEK_SET) != 0) error = last_system_error();
  if (!error) {
    if (auto written = write_all(file_.get(), bytes); !written) error = written.error();
  }
  if (!error && ::ftruncate(file_.get(), static_cast<off_t>(bytes.size())) != 0) {
    error = last_system_error();
  }
  // Synced before the rename; otherwise a crash could leave the target's name on a file whose
  // content had not reached the disk.
  if (!error && ::fsync(file_.get()) != 0) error = last_system_error();
  if (!error) error = file_.close();
  if (!error) std::filesystem::rename(temporary_, path_, error);
  if (error) {
    discard();
    return std::unexpected(error);
  }
  // The temporary is now the target. Clearing its name keeps the destructor from discarding it and
  // makes a second commit fail.
  temporary_.clear();
  // Makes the rename itself durable; the new content is in place either way.
  const std::filesystem::path folder = path_.has_parent_path() ? path_.parent_path() : ".";
  UniqueFd folder_fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder_fd.get() >= 0) ::fsync(folder_fd.get());
  return {};
}

std::expected<void, std::error_code> write_file_replacing(const std::filesystem::path& path,
                                                          std::string_view bytes,
                                                          std::filesystem::perms mode) {
  auto replacement = FileReplacement::prepare(path, 0, mode);
  if (!replacement) return std::unexpected(replacement.error());
  return replacement->commit(bytes);
}

std::optional<FileStamp> file_stamp(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return FileStamp{.device = static_cast<std::uint64_t>(info.st_dev),
                   .inode = static_cast<std::uint64_t>(info.st_ino),
                   .size = static_cast<std::uint64_t>(info.st_size),
                   .modified_seconds = info.st_mtim.tv_sec,
                   .modified_nanoseconds = info.st_mtim.tv_nsec};
}

std::optional<WrittenFile> written_file(const std::filesystem::path& path, std::string bytes) {
  auto stamp = file_stamp(path);
  if (!stamp) return std::nullopt;
  return WrittenFile{*stamp, std::move(bytes)};
}

bool is_still_written(const std::filesystem::path& path, const WrittenFile& written) {
  // The cheap comparison comes first. The content is read only when the stamps agree, to catch an
  // edit in place that kept the size and time.
  if (file_stamp(path) != written.stamp) return false;
  auto bytes = read_file_limited(path, written.bytes.size());
  return bytes && *bytes == written.bytes;
}

void remove_stale_temporary_files(const std::filesystem::path& folder) {
  std::error_code error;
  for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error)) {
    const auto writer = temporary_file_writer(entry->path().filename().native());
    // This process's own files stay because another thread may be writing one. If an ended
    // writer's id has been reused, its file stays until a call finds that id free.
    if (!writer || *writer == ::getpid() || is_running(*writer)) continue;
    std::error_code ignored;
    if (entry->is_regular_file(ignored)) std::filesystem::remove(entry->path(), ignored);
  }
}

}  // namespace harventa::core
