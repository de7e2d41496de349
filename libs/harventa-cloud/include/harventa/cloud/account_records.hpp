#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "harventa/cloud/record_error.hpp"
#include "harventa/core/json.hpp"

namespace harventa::cloud {

// The fixed prefixes that mark the site's desktop tokens (shared with the site).
inline constexpr std::string_view kAccessTokenPrefix = "hva_";
inline constexpr std::string_view kRefreshTokenPrefix = "hvr_";

bool is_desktop_access_token(std::string_view text);
bool is_desktop_refresh_token(std::string_view text);
// The canonical lower-case UUID text form.
bool is_account_id(std::string_view text);

struct TokenAccount {
  std::string id;
  std::string email;
};

// The token endpoint's answer.
struct Token {
  std::string access_token;
  std::string token_type;
  std::uint64_t expires_in = 0;
  std::string refresh_token;
  std::string session_id;
  TokenAccount account;
};

// The account as the owned-library answer describes it.
struct Account {
  std::string id;
  std::optional<std::string> email;
  bool email_verified = false;
  std::optional<std::string> display_name;
  std::optional<std::string> avatar_url;
};

// The record inside the protected account file.
struct Stored {
  std::uint8_t v = 1;
  std::string refresh_token;
  std::string account_id;
  std::optional<std::string> email;
};

std::expected<Token, RecordError> read_token(std::string_view body);
std::expected<Stored, RecordError> read_stored(std::string_view bytes);
std::string write_stored(std::uint8_t v, std::string_view refresh_token,
                         std::string_view account_id, const std::optional<std::string>& email);

// Reads an Account nested in another record; failures are thrown as the
// enclosing document's failure (see record_fields.hpp).
Account read_account_fields(const core::Json& value);

}  // namespace harventa::cloud
