#pragma once

#include <expected>
#include <filesystem>
#include <map>
#include <string>

namespace harventa::cloud::test_support {

// Refresh token → account id: what a site needs to accept the refresh tokens it
// has issued.
using RefreshTokens = std::map<std::string, std::string>;

// The refresh tokens kept in the file; none when it does not exist. Anything
// else than such a file is an error naming it.
std::expected<RefreshTokens, std::string> read_sign_in_state(const std::filesystem::path& file);

// Replaces the file (for the user alone) with these refresh tokens.
std::expected<void, std::string> write_sign_in_state(const std::filesystem::path& file,
                                                     const RefreshTokens& tokens);

}  // namespace harventa::cloud::test_support
