#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "harventa/cloud/api_client.hpp"
#include "harventa/cloud/form_encoding.hpp"
#include "harventa/cloud/oauth_error.hpp"

namespace harventa::cloud {

// The tokens of a signed-in session. The tokens are credentials: never log them.
struct TokenSet {
  std::string access_token;
  std::string refresh_token;
  std::string account_id;
  std::optional<std::string> email;
  std::uint64_t expires_at = 0;  // UNIX seconds

  friend bool operator==(const TokenSet&, const TokenSet&) = default;
};

// An access token's lifetime counts as at most one day.
inline constexpr std::uint64_t kMaxTokenLifetime = 86'400;

// POSTs the form to the site's token endpoint and reads the token answer.
std::expected<TokenSet, OAuthError> post_token_form(const ApiClient& site, const FormPairs& pairs,
                                                    std::uint64_t now);

std::expected<TokenSet, OAuthError> exchange_code(const ApiClient& site, std::string_view code,
                                                  std::string_view verifier,
                                                  std::string_view redirect, std::string_view state,
                                                  std::uint64_t now);

// Maps a failed site request the way the token request does.
OAuthError oauth_error_from(const ApiError& error);

}  // namespace harventa::cloud
