#include "harventa/cloud/account_file.hpp"

#include <cstdint>
#include <span>
#include <system_error>

#include "harventa/cloud/file_io.hpp"

namespace harventa::cloud {
namespace {

// A stored record is a few hundred bytes; anything far larger is not one.
constexpr std::size_t kAccountFileLimit = 64 * 1024;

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
  // A leftover temporary file may carry other permissions; a new one is owner-only.
  std::error_code ignored;
  std::filesystem::remove(temporary, ignored);
  auto written =
      write_file_synced(temporary,
                        std::string_view(reinterpret_cast<const char*>(protected_bytes->data()),
                                         protected_bytes->size()),
                        std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  if (!written) return std::unexpected(written.error().message());
  std::error_code error;
  std::filesystem::rename(temporary, path, error);
  if (error) return std::unexpected(error.message());
  return {};
}

}  // namespace harventa::cloud
