/*
 * Turns JSON from the site and from the account file into checked records, and writes the stored
 * record back. Each reader goes through wire::Fields, which takes the keys by name, while
 * wire::require adds the checks on token and id shapes. Answers from the site must have exactly
 * the known keys; the stored record may carry others.
 */
#include "harventa/cloud/account_records.hpp"

#include "harventa/cloud/form_encoding.hpp"
#include "record_fields.hpp"

namespace harventa::cloud {
namespace {

// The 47 characters include the prefix: "hva_" takes 4 and leaves 43 of base64url text. The length
// and prefix tests come first, so substr cannot start past the end.
bool is_desktop_token(std::string_view text, std::string_view prefix) {
  return text.size() == 47 && text.starts_with(prefix) &&
         is_base64url_text(text.substr(prefix.size()));
}

TokenAccount read_token_account(const core::Json& value) {
  wire::Fields f(value, "account", {"id", "email"});
  TokenAccount account{f.text("id"), f.text("email")};
  wire::require(is_account_id(account.id), "account id");
  return account;
}

}  // namespace

bool is_desktop_access_token(std::string_view text) {
  return is_desktop_token(text, kAccessTokenPrefix);
}

bool is_desktop_refresh_token(std::string_view text) {
  return is_desktop_token(text, kRefreshTokenPrefix);
}

// Takes lowercase hex in groups of 8-4-4-4-12 with hyphens between them. Uppercase is refused, so
// one id has one spelling and can be compared as plain text.
bool is_account_id(std::string_view text) {
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (c != '-') return false;
    } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
      return false;
    }
  }
  return true;
}

std::expected<Token, RecordError> read_token(std::string_view body) {
  return wire::read_document(body, [](const core::Json& value) {
    // The list is complete: an additional key such as "scope" makes the whole answer invalid.
    wire::Fields f(
        value, "token",
        {"access_token", "token_type", "expires_in", "refresh_token", "session_id", "account"});
    Token token;
    token.access_token = f.text("access_token");
    wire::require(is_desktop_access_token(token.access_token), "desktop access token");
    token.token_type = f.text("token_type");
    if (token.token_type != "Bearer") wire::fail("token: \"token_type\" must be \"Bearer\"");
    token.expires_in = f.number("expires_in");
    token.refresh_token = f.text("refresh_token");
    wire::require(is_desktop_refresh_token(token.refresh_token), "desktop refresh token");
    token.session_id = f.text("session_id");
    // A session id has the same shape as an account id, so a bad one is also reported as "account
    // id".
    wire::require(is_account_id(token.session_id), "account id");
    token.account = read_token_account(f.object("account"));
    return token;
  });
}

// Returns a plain Account, so a failed check does not show in the result type; it leaves through
// the wire helpers, as in read_token_account.
Account read_account_fields(const core::Json& value) {
  wire::Fields f(value, "account", {"id", "email", "email_verified", "display_name", "avatar_url"});
  Account account;
  account.id = f.text("id");
  wire::require(is_account_id(account.id), "account id");
  account.email = f.optional_text("email");
  account.email_verified = f.flag("email_verified");
  account.display_name = f.optional_text("display_name");
  account.avatar_url = f.optional_text("avatar_url");
  return account;
}

// Checks the form but not the meaning: version 2 or an empty refresh token reads well here, and
// load_account_store decides whether to use it.
std::expected<Stored, RecordError> read_stored(std::string_view bytes) {
  return wire::read_document(bytes, [](const core::Json& value) {
    wire::Fields f(value, "stored account", {}, /*skip_unknown=*/true);
    Stored stored;
    // The limit keeps the cast exact: 256 is refused where it would otherwise wrap to 0.
    stored.v = static_cast<std::uint8_t>(f.number("v", UINT8_MAX));
    stored.refresh_token = f.text("refresh_token");
    stored.account_id = f.text("account_id");
    stored.email = f.optional_text("email");
    return stored;
  });
}

// A missing email is written as null, so the record has the same four keys either way.
std::string write_stored(std::uint8_t v, std::string_view refresh_token,
                         std::string_view account_id, const std::optional<std::string>& email) {
  core::Json out = core::Json::object();
  out["v"] = v;
  out["refresh_token"] = refresh_token;
  out["account_id"] = account_id;
  out["email"] = email ? core::Json(*email) : core::Json(nullptr);
  return core::write_json(out);
}

}  // namespace harventa::cloud
