/*
 * Moves the account record between memory and a protected file, and sorts failures by what the
 * caller can do about them. Reading goes from the size-limited file through the protector to
 * read_stored; writing protects JSON that is already built and then replaces the file. A read
 * error says either that the file is unusable or that it may be readable later, and the account
 * store deletes or keeps the file accordingly.
 */
#include "harventa/cloud/account_file.hpp"

#include <cstdint>
#include <span>
#include <system_error>

#include "harventa/core/platform/file_io.hpp"

namespace harventa::cloud {
namespace {

// A stored record is a few hundred bytes; anything far larger is not one.
constexpr std::size_t kAccountFileLimit = 64 * 1024;

}  // namespace

std::string describe_account_file_error(const AccountFileError& error) { return error.text; }

// The protected bytes come back beside the record, exactly as found on disk, so that the store can
// later tell whether the file still holds them.
std::expected<AccountFileContent, AccountFileError> read_account_file_content(
    const std::filesystem::path& path, const core::SecretProtector& protector) {
  auto protected_bytes = core::read_file_limited(path, kAccountFileLimit);
  if (!protected_bytes) {
    const std::error_code error = protected_bytes.error();
    // Too large is bad content; any other failure but a missing file may pass.
    if (error == std::errc::file_too_large || error == std::errc::no_such_file_or_directory) {
      return std::unexpected(AccountFileError::unusable(error.message()));
    }
    return std::unexpected(AccountFileError::not_readable_now(error.message()));
  }
  auto plain = protector.unprotect(std::span<const std::uint8_t>(
      reinterpret_cast<const std::uint8_t*>(protected_bytes->data()), protected_bytes->size()));
  if (!plain) {
    std::string text = core::describe_platform_error(plain.error());
    // A locked keyring says nothing about the bytes, so the file must not be judged unusable for
    // it. Other protector errors, such as data protected for someone else, do condemn the file.
    if (plain.error().is_not_available_now()) {
      return std::unexpected(AccountFileError::not_readable_now(std::move(text)));
    }
    return std::unexpected(AccountFileError::unusable(std::move(text)));
  }
  auto stored =
      read_stored(std::string_view(reinterpret_cast<const char*>(plain->data()), plain->size()));
  // Bytes that unprotect well but hold no record, such as "[]", will not improve with time.
  if (!stored) {
    return std::unexpected(AccountFileError::unusable(describe_record_error(stored.error())));
  }
  return AccountFileContent{std::move(*stored), std::move(*protected_bytes)};
}

std::expected<Stored, AccountFileError> read_account_file(const std::filesystem::path& path,
                                                          const core::SecretProtector& protector) {
  auto content = read_account_file_content(path, protector);
  if (!content) return std::unexpected(std::move(content.error()));
  return std::move(content->stored);
}

// Kept apart from the writing so that the store can protect a record for its own file replacement,
// or protect a mere "{}" to learn whether the protector works at the moment.
std::expected<std::string, AccountFileError> protect_account_record(
    const core::SecretProtector& protector, std::string_view stored_json) {
  auto protected_bytes = protector.protect(std::span<const std::uint8_t>(
      reinterpret_cast<const std::uint8_t*>(stored_json.data()), stored_json.size()));
  if (!protected_bytes) {
    return std::unexpected(
        AccountFileError::not_written(core::describe_platform_error(protected_bytes.error())));
  }
  // Built with an explicit length, because protected bytes may contain zeros.
  return std::string(reinterpret_cast<const char*>(protected_bytes->data()),
                     protected_bytes->size());
}

std::expected<void, AccountFileError> write_account_file(const std::filesystem::path& path,
                                                         const core::SecretProtector& protector,
                                                         std::string_view stored_json) {
  auto protected_bytes = protect_account_record(protector, stored_json);
  if (!protected_bytes) return std::unexpected(std::move(protected_bytes.error()));
  auto written = core::write_file_replacing(path, *protected_bytes, core::kPrivateFileMode);
  if (!written) return std::unexpected(AccountFileError::not_written(written.error().message()));
  return {};
}

}  // namespace harventa::cloud
