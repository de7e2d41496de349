#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "harventa/cloud/oauth_error.hpp"

namespace harventa::cloud {

inline constexpr std::string_view kClientId = "harventa-launcher";

struct PkcePair {
  std::string verifier;   // 43 characters
  std::string challenge;  // base64url of the SHA-256 of the verifier
};

// n random bytes in base64url without padding.
std::expected<std::string, OAuthError> random_token_b64url(std::size_t bytes);
std::expected<PkcePair, OAuthError> make_pkce_pair();
std::string pkce_challenge(std::string_view verifier);

// The site's authorize page with the PKCE query, in the order the site expects.
std::expected<std::string, OAuthError> build_authorize_url(std::string_view site_base,
                                                           std::string_view redirect,
                                                           std::string_view challenge,
                                                           std::string_view state);

}  // namespace harventa::cloud
