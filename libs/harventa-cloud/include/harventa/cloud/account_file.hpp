#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "harventa/cloud/account_records.hpp"
#include "harventa/core/platform/secret_protector.hpp"

namespace harventa::cloud {

// Reads, unprotects and reads as `Stored`; the error says which step failed.
std::expected<Stored, std::string> read_account_file(const std::filesystem::path& path,
                                                     const core::SecretProtector& protector);

// Protects the record's JSON and replaces the file with it (mode 0600).
std::expected<void, std::string> write_account_file(const std::filesystem::path& path,
                                                    const core::SecretProtector& protector,
                                                    std::string_view stored_json);

}  // namespace harventa::cloud
