#pragma once

#include <expected>
#include <filesystem>
#include <map>
#include <string>

namespace harventa::cloud::test_support {

// Refresh token → account id: what a site needs to accept the refresh tokens it
// has issued.
using RefreshTokens = std::map<std::string, std::string>;

// Why a sign-in state file was not read or not written; the text names the file.
struct SignInStateError {
  std::string text;

  friend bool operator==(const SignInStateError&, const SignInStateError&) = default;
};

std::string describe_sign_in_state_error(const SignInStateError& error);

// The refresh tokens kept in the file; none when it does not exist. Anything
// else than such a file is an error.
std::expected<RefreshTokens, SignInStateError> read_sign_in_state(
    const std::filesystem::path& file);

// Replaces the file (for the user alone) with these refresh tokens.
std::expected<void, SignInStateError> write_sign_in_state(const std::filesystem::path& file,
                                                          const RefreshTokens& tokens);

}  // namespace harventa::cloud::test_support
