/*
 * Trades an authorization code for tokens at the site's token endpoint. exchange_code builds the
 * form and post_token_form sends it, then sorts the outcome into a TokenSet or an OAuthError.
 * Transport failures pass through oauth_error_from, while answers that arrive are judged by their
 * status.
 */
#include "harventa/cloud/token_request.hpp"

#include <algorithm>

#include "harventa/cloud/account_records.hpp"
#include "harventa/cloud/authorize_request.hpp"
#include "harventa/cloud/endpoints.hpp"
#include "harventa/cloud/header_text.hpp"

namespace harventa::cloud {

// An Http error becomes a refusal whatever its status, whereas post_token_form counts only 4xx
// answers as refusals.
OAuthError oauth_error_from(const ApiError& error) {
  switch (error.kind) {
    case ApiError::Kind::Network:
      return OAuthError::network(error.text);
    case ApiError::Kind::Http:
      return OAuthError::refused(error.status);
    case ApiError::Kind::InvalidAnswer:
      return OAuthError::invalid_answer(error.text);
  }
  return OAuthError::invalid_answer(error.text);
}

std::expected<TokenSet, OAuthError> post_token_form(const ApiClient& site, const FormPairs& pairs,
                                                    std::uint64_t now) {
  const std::string body = form_encode(pairs);
  const HeaderList headers = {{std::string(kAcceptHeader), std::string(kJsonType)},
                              {std::string(kContentTypeHeader), std::string(kFormType)}};
  auto answer = send_and_read(site, "POST", kSiteTokenPath, headers, body, kSiteAnswerLimit);
  if (!answer) return std::unexpected(oauth_error_from(answer.error()));
  // Only 200 carries tokens; another success status such as 204 ends in the network error at the
  // bottom.
  if (answer->status == 200) {
    auto token = read_token(answer->body);
    if (!token)
      return std::unexpected(OAuthError::invalid_answer(describe_record_error(token.error())));
    // The lifetime is capped before it is added, so a huge expires_in cannot push the expiry
    // beyond now + kMaxTokenLifetime. With now 1800000000 and 3600 seconds, below the cap, the
    // token expires at 1800003600.
    return TokenSet{
        .access_token = std::move(token->access_token),
        .refresh_token = std::move(token->refresh_token),
        .account_id = std::move(token->account.id),
        .email = std::move(token->account.email),
        .expires_at = now + std::min(token->expires_in, kMaxTokenLifetime),
    };
  }
  // A 4xx means the site turned the request down; a 503 is reported below as the network error
  // "HTTP 503".
  if (answer->status >= 400 && answer->status <= 499) {
    return std::unexpected(OAuthError::refused(answer->status));
  }
  return std::unexpected(OAuthError::network("HTTP " + std::to_string(answer->status)));
}

// Under the OAuth and PKCE rules, `verifier` and `redirect` must belong to the authorize request
// that produced `code`, or the site refuses the exchange.
std::expected<TokenSet, OAuthError> exchange_code(const ApiClient& site, std::string_view code,
                                                  std::string_view verifier,
                                                  std::string_view redirect, std::string_view state,
                                                  std::uint64_t now) {
  return post_token_form(site,
                         {{"grant_type", "authorization_code"},
                          {"client_id", std::string(kClientId)},
                          {"code", std::string(code)},
                          {"code_verifier", std::string(verifier)},
                          {"redirect_uri", std::string(redirect)},
                          {"state", std::string(state)}},
                         now);
}

}  // namespace harventa::cloud
