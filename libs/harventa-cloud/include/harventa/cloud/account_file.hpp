#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "harventa/cloud/account_records.hpp"
#include "harventa/core/platform/secret_protector.hpp"

namespace harventa::cloud {

// Why the account file gave no record.
struct AccountFileError {
  std::string text;  // which step failed; never any of the file's content
  // The same file may read later (the keyring is locked or away, the file
  // cannot be read now); otherwise it is missing or can never be used.
  bool may_read_later = false;
};

// Reads, unprotects and reads as `Stored`.
std::expected<Stored, AccountFileError> read_account_file(const std::filesystem::path& path,
                                                          const core::SecretProtector& protector);

// Protects the record's JSON and replaces the file with it (mode 0600).
std::expected<void, std::string> write_account_file(const std::filesystem::path& path,
                                                    const core::SecretProtector& protector,
                                                    std::string_view stored_json);

}  // namespace harventa::cloud
