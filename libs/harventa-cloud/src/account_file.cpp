#include "harventa/cloud/account_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <span>
#include <system_error>

#include "harventa/cloud/file_io.hpp"

namespace harventa::cloud {
namespace {

// A stored record is a few hundred bytes; anything far larger is not one.
constexpr std::size_t kAccountFileLimit = 64 * 1024;

std::string errno_text() { return std::system_category().message(errno); }

std::expected<void, std::string> write_all_synced(const std::filesystem::path& path,
                                                  std::span<const std::uint8_t> bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return std::unexpected(errno_text());
  std::expected<void, std::string> result;
  if (::fchmod(fd, 0600) != 0) result = std::unexpected(errno_text());
  while (result && !bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) {
      result = std::unexpected(errno_text());
      break;
    }
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
  if (result && ::fsync(fd) != 0) result = std::unexpected(errno_text());
  if (::close(fd) != 0 && result) result = std::unexpected(errno_text());
  return result;
}

}  // namespace

std::expected<Stored, std::string> read_account_file(const std::filesystem::path& path,
                                                     const core::SecretProtector& protector) {
  auto protected_bytes = read_file_limited(path, kAccountFileLimit);
  if (!protected_bytes) return std::unexpected(protected_bytes.error().message());
  auto plain = protector.unprotect(std::span<const std::uint8_t>(
      reinterpret_cast<const std::uint8_t*>(protected_bytes->data()), protected_bytes->size()));
  if (!plain) return std::unexpected(core::describe_platform_error(plain.error()));
  return read_stored(std::string_view(reinterpret_cast<const char*>(plain->data()), plain->size()));
}

std::expected<void, std::string> write_account_file(const std::filesystem::path& path,
                                                    const core::SecretProtector& protector,
                                                    std::string_view stored_json) {
  auto protected_bytes = protector.protect(std::span<const std::uint8_t>(
      reinterpret_cast<const std::uint8_t*>(stored_json.data()), stored_json.size()));
  if (!protected_bytes)
    return std::unexpected(core::describe_platform_error(protected_bytes.error()));
  std::filesystem::path temporary = path;
  temporary += ".new";
  if (auto written = write_all_synced(temporary, *protected_bytes); !written) return written;
  std::error_code error;
  std::filesystem::rename(temporary, path, error);
  if (error) return std::unexpected(error.message());
  return {};
}

}  // namespace harventa::cloud
