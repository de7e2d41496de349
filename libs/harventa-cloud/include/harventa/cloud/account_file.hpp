#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

#include "harventa/cloud/account_records.hpp"
#include "harventa/core/platform/secret_protector.hpp"

namespace harventa::cloud {

// Why the account file gave no record, or was not written.
struct AccountFileError {
  enum class Kind {
    Unusable,        // missing, or it can never be used
    NotReadableNow,  // the same file may read later (the keyring is locked or away, a read failed)
    NotWritten,      // protecting the record or replacing the file failed
  };
  Kind kind;
  std::string text;  // which step failed; never any of the file's content

  static AccountFileError unusable(std::string text) { return {Kind::Unusable, std::move(text)}; }
  static AccountFileError not_readable_now(std::string text) {
    return {Kind::NotReadableNow, std::move(text)};
  }
  static AccountFileError not_written(std::string text) {
    return {Kind::NotWritten, std::move(text)};
  }
  friend bool operator==(const AccountFileError&, const AccountFileError&) = default;
};

// Which step failed.
std::string describe_account_file_error(const AccountFileError& error);

// The record of the account file and the protected bytes that hold it.
struct AccountFileContent {
  Stored stored;
  std::string protected_bytes;
};

// Reads, unprotects and reads as `Stored`.
std::expected<AccountFileContent, AccountFileError> read_account_file_content(
    const std::filesystem::path& path, const core::SecretProtector& protector);
std::expected<Stored, AccountFileError> read_account_file(const std::filesystem::path& path,
                                                          const core::SecretProtector& protector);

// The account file's bytes for the record's JSON.
std::expected<std::string, AccountFileError> protect_account_record(
    const core::SecretProtector& protector, std::string_view stored_json);

// Protects the record's JSON and replaces the file with it (mode 0600).
std::expected<void, AccountFileError> write_account_file(const std::filesystem::path& path,
                                                         const core::SecretProtector& protector,
                                                         std::string_view stored_json);

}  // namespace harventa::cloud
