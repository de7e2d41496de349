#include "harventa/cloud/authorize_request.hpp"

#include <cstdint>
#include <vector>

#include "curl_url.hpp"
#include "harventa/cloud/endpoints.hpp"
#include "harventa/cloud/form_encoding.hpp"
#include "harventa/core/hash.hpp"
#include "harventa/core/random.hpp"

namespace harventa::cloud {

std::expected<std::string, OAuthError> random_token_b64url(std::size_t bytes) {
  std::vector<std::uint8_t> buffer(bytes);
  if (auto filled = core::fill_random(buffer); !filled) {
    return std::unexpected(OAuthError::invalid_answer(core::describe_random_error(filled.error())));
  }
  return base64url(buffer.data(), buffer.size());
}

std::string pkce_challenge(std::string_view verifier) {
  const core::Sha256Digest digest = core::sha256_bytes(verifier);
  return base64url(digest.bytes.data(), digest.bytes.size());
}

std::expected<PkcePair, OAuthError> make_pkce_pair() {
  auto verifier = random_token_b64url(32);
  if (!verifier) return std::unexpected(verifier.error());
  std::string challenge = pkce_challenge(*verifier);
  return PkcePair{std::move(*verifier), std::move(challenge)};
}

std::expected<std::string, OAuthError> build_authorize_url(std::string_view site_base,
                                                           std::string_view redirect,
                                                           std::string_view challenge,
                                                           std::string_view state) {
  while (site_base.ends_with('/')) site_base.remove_suffix(1);
  const std::string page = std::string(site_base) + std::string(kSiteAuthorizePath);
  const auto url = parse_curl_url(page);
  if (!url)
    return std::unexpected(OAuthError::invalid_answer(describe_curl_url_error(url.error())));
  const std::string query = form_encode({
      {"response_type", "code"},
      {"client_id", std::string(kClientId)},
      {"redirect_uri", std::string(redirect)},
      {"code_challenge", std::string(challenge)},
      {"code_challenge_method", "S256"},
      {"state", std::string(state)},
  });
  const auto written = curl_url_part(url->get(), CURLUPART_URL);
  if (!written) return std::unexpected(OAuthError::invalid_answer("the address cannot be written"));
  // The query is appended as written: the URL writer would lower-case its escapes.
  return *written + "?" + query;
}

}  // namespace harventa::cloud
