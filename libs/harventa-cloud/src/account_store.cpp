/*
 * Keeps the signed-in session in memory and in step with the protected account file. Loading
 * restores the refresh token from disk; access tokens are held in memory alone and fetched when
 * needed. session_lock_ guards the session together with its file, and sign_in_lock_ admits one
 * browser sign-in at a time. Because a refresh uses up the stored token, the code prepares the
 * file before it asks the site and saves the successor straight after. written_ remembers the
 * bytes last known to be on disk, so a lost or changed file can be written again.
 */
#include "harventa/cloud/account_store.hpp"

#include <iostream>

#include "harventa/cloud/account_file.hpp"
#include "harventa/cloud/account_records.hpp"
#include "harventa/cloud/authorize_request.hpp"
#include "harventa/cloud/callback_listener.hpp"
#include "harventa/cloud/endpoints.hpp"
#include "harventa/cloud/header_text.hpp"
#include "harventa/core/link_rules.hpp"
#include "harventa/core/time.hpp"

#ifndef HARVENTA_SITE_BASE
#define HARVENTA_SITE_BASE "https://www.harventa.example"
#endif

namespace harventa::cloud {
namespace {

// Written into a new account file before its tokens exist: a protected record
// is a few hundred bytes, and the file then takes these blocks.
constexpr std::size_t kAccountFileReserve = 4096;

// A network failure becomes "offline", so callers can tell it from a sign-in that went wrong; the
// other kinds keep their OAuth error.
SessionError session_error_from(const OAuthError& error) {
  if (error.kind == OAuthError::Kind::Network) {
    return SessionError::offline(error.text);
  }
  return SessionError::sign_in(error);
}

SessionError library_error_from(const ApiError& error) {
  switch (error.kind) {
    case ApiError::Kind::Network:
      return SessionError::offline(error.text);
    case ApiError::Kind::Http:
      return SessionError::service_unavailable();
    case ApiError::Kind::InvalidAnswer:
      return SessionError::invalid_answer(error.text);
  }
  return SessionError::service_unavailable();
}

// Sends the logout form; the caller ignores the outcome.
void send_logout(const ApiClient& site, const TokenSet& tokens) {
  // A session restored from the file has no access token until its first refresh. The logout then
  // goes without a bearer header and relies on the refresh token in the form.
  HeaderList headers = {{std::string(kAcceptHeader), std::string(kJsonType)},
                        {std::string(kContentTypeHeader), std::string(kFormType)}};
  if (!tokens.access_token.empty()) headers.push_back(bearer_header(tokens.access_token));
  const std::string body = form_encode({{"refresh_token", tokens.refresh_token}});
  (void)send_and_read(site, "POST", kSiteLogoutPath, headers, body, kSiteAnswerLimit);
}

}  // namespace

std::string_view production_site_base() { return HARVENTA_SITE_BASE; }

std::optional<SiteSignInConfig> make_site_sign_in_config(std::string_view site_base,
                                                         std::vector<std::uint16_t> ports) {
  if (site_base.find_first_of("#?@") != std::string_view::npos ||
      !core::is_https_or_loopback_url(site_base)) {
    return std::nullopt;
  }
  return SiteSignInConfig{std::string(site_base), std::move(ports)};
}

// Fails only when no client can be made for the site address. A bad account file or a folder that
// cannot be written still yields a store.
std::expected<std::shared_ptr<AccountStore>, SessionError> load_account_store(
    SiteSignInConfig config, ApiClient service, std::shared_ptr<const core::UrlOpener> opener,
    std::shared_ptr<const core::SecretProtector> protector,
    const std::filesystem::path& data_folder, AccountStoreOptions options) {
  // A view into config, so the client has to be built before config is moved into the store. The
  // trimming affects the client alone; config keeps the address as given.
  std::string_view base = config.site_base;
  while (base.ends_with('/')) base.remove_suffix(1);
  auto site = new_api_client(base);
  if (!site) {
    return std::unexpected(SessionError::sign_in(
        OAuthError::invalid_answer(describe_client_config_error(site.error()))));
  }
  std::shared_ptr<AccountStore> store(
      new AccountStore(std::move(*site), std::move(config), std::move(service), std::move(opener),
                       std::move(protector), data_folder / "account.bin", std::move(options)));

  auto content = read_account_file_content(store->account_file_, *store->protector_);
  auto* stored = content ? &content->stored : nullptr;
  // A record of another version or without a refresh token falls through to the last branch and is
  // deleted, like an unusable file.
  if (stored && stored->v == 1 && !stored->refresh_token.empty()) {
    // The empty access token and the expiry of 0 make the first request for a token refresh it.
    store->session_ = TokenSet{.access_token = {},
                               .refresh_token = std::move(stored->refresh_token),
                               .account_id = std::move(stored->account_id),
                               .email = std::move(stored->email),
                               .expires_at = 0};
    store->written_ = core::written_file(store->account_file_, std::move(content->protected_bytes));
  } else if (!content && content.error().kind == AccountFileError::Kind::NotReadableNow) {
    // Signed out for this run only: the next start reads the same file again.
    std::cerr << "[harventa] account file kept unread until the next start: "
              << describe_account_file_error(content.error()) << "\n";
  } else {
    store->delete_account_file();
  }
  // A trial only: the prepared replacement is dropped without a commit, and a failure is just
  // logged.
  if (auto probe = store->prepare_account_file(); !probe) {
    std::cerr << "[harventa] warning: the data folder cannot be written in this run, the sign-in "
                 "is kept as stored: "
              << data_folder.string() << ": " << probe.error().text << "\n";
  }
  return store;
}

AccountStore::AccountStore(ApiClient site, SiteSignInConfig config, ApiClient service,
                           std::shared_ptr<const core::UrlOpener> opener,
                           std::shared_ptr<const core::SecretProtector> protector,
                           std::filesystem::path account_file, AccountStoreOptions options)
    : site_(std::move(site)),
      config_(std::move(config)),
      service_(std::move(service)),
      opener_(std::move(opener)),
      protector_(std::move(protector)),
      account_file_(std::move(account_file)),
      options_(std::move(options)),
      session_(SignedOut{}) {}

std::uint64_t AccountStore::now() const {
  return options_.now ? options_.now() : core::now_unix_seconds();
}

// written_ is cleared along with the file, so no later check compares against bytes that were
// removed on purpose. A failed removal is ignored.
void AccountStore::delete_account_file() {
  written_.reset();
  std::error_code ignored;
  std::filesystem::remove(account_file_, ignored);
}

// Preparing is separate from committing so that a refresh can find out about a full or read-only
// folder while its old token is still unspent.
std::expected<core::FileReplacement, SessionError> AccountStore::prepare_account_file() const {
  auto replacement =
      core::FileReplacement::prepare(account_file_, kAccountFileReserve, core::kPrivateFileMode);
  if (!replacement) {
    return std::unexpected(SessionError::local_storage(replacement.error().message()));
  }
  return std::move(*replacement);
}

// Needs session_lock_ held. Protection comes before the commit, so a locked keyring stops the save
// before the file is replaced. written_ changes only after a successful commit and therefore
// describes what is on disk.
std::expected<void, SessionError> AccountStore::save_account_file(
    const TokenSet& tokens, core::FileReplacement replacement) {
  auto bytes = protect_account_record(
      *protector_, write_stored(1, tokens.refresh_token, tokens.account_id, tokens.email));
  if (!bytes) {
    return std::unexpected(SessionError::local_storage(describe_account_file_error(bytes.error())));
  }
  if (auto committed = replacement.commit(*bytes); !committed) {
    return std::unexpected(SessionError::local_storage(committed.error().message()));
  }
  written_ = core::written_file(account_file_, std::move(*bytes));
  return {};
}

// Writes the session again when the file was changed or removed from outside, or when an earlier
// save failed and left written_ empty. A failure here is not reported: written_ stays empty, so
// the next call tries again.
void AccountStore::keep_account_file_locked(const TokenSet& tokens) {
  if (written_ && core::is_still_written(account_file_, *written_)) return;
  written_.reset();
  if (auto replacement = prepare_account_file()) {
    (void)save_account_file(tokens, std::move(*replacement));
  }
}

// Meant for a session without tokens; callers test for a TokenSet first.
SessionError AccountStore::no_session_error_locked() const {
  return std::holds_alternative<Expired>(session_) ? SessionError::session_expired()
                                                   : SessionError::not_signed_in();
}

// Expired is kept apart from SignedOut so that callers can report that a session ended by itself.
void AccountStore::expire_locked() {
  session_ = Expired{};
  delete_account_file();
}

AccountStatus AccountStore::current_account() {
  std::lock_guard lock(session_lock_);
  if (const auto* tokens = std::get_if<TokenSet>(&session_)) {
    keep_account_file_locked(*tokens);
    return {AccountStatus::Kind::SignedIn, tokens->account_id, tokens->email};
  }
  if (std::holds_alternative<Expired>(session_)) return {AccountStatus::Kind::Expired, {}, {}};
  return {};
}

// The lock is held through the network calls. A second caller without force waits and then finds
// the new token, where it would otherwise send the same refresh token again. With force, even a
// token that is still valid is replaced.
std::expected<std::string, SessionError> AccountStore::access_token_with_refresh(bool force) {
  std::lock_guard lock(session_lock_);
  auto* tokens = std::get_if<TokenSet>(&session_);
  if (tokens == nullptr) return std::unexpected(no_session_error_locked());
  // Keeps a margin of 60 seconds: with expires_at 3600 the token is still handed out at 3539, and
  // from 3540 on it is refreshed.
  if (!force && !tokens->access_token.empty() && tokens->expires_at > now() + 60) {
    keep_account_file_locked(*tokens);
    return tokens->access_token;
  }

  // A refresh spends the stored refresh token: only one whose successor can be
  // saved, or the file would keep a token that the site has retired.
  auto replacement = prepare_account_file();
  if (!replacement) return std::unexpected(replacement.error());
  // A trial with a dummy record: a locked keyring shows up here, before the refresh token is
  // spent.
  if (auto protectable = protect_account_record(*protector_, "{}"); !protectable) {
    return std::unexpected(
        SessionError::local_storage(describe_account_file_error(protectable.error())));
  }

  const FormPairs pairs = {{"grant_type", "refresh_token"},
                           {"client_id", std::string(kClientId)},
                           {"refresh_token", tokens->refresh_token}};
  auto refreshed = post_token_form(site_, pairs, now());
  // One more try with the same form after a network failure; the second outcome stands, whatever
  // it is.
  if (!refreshed && refreshed.error().kind == OAuthError::Kind::Network) {
    refreshed = post_token_form(site_, pairs, now());
  }
  if (!refreshed) {
    // A refusal means that the refresh token is no longer accepted, so the session ends. Other
    // failures leave the tokens in place for a later attempt.
    if (refreshed.error().kind == OAuthError::Kind::Refused) {
      expire_locked();
      return std::unexpected(SessionError::session_expired());
    }
    return std::unexpected(session_error_from(refreshed.error()));
  }
  // Tokens for another account must not slip into this session, so it ends instead.
  if (refreshed->account_id != tokens->account_id) {
    expire_locked();
    return std::unexpected(SessionError::session_expired());
  }
  // The site has already retired the old refresh token: keep the new tokens
  // even when they cannot be saved, report the failed save, and save them
  // again at the next look at the account.
  *tokens = std::move(*refreshed);
  // Cleared before the save: the old file still matches written_, so after a failed save
  // keep_account_file_locked would take it for current and leave the retired token on disk.
  written_.reset();
  if (auto saved = save_account_file(*tokens, std::move(*replacement)); !saved) {
    return std::unexpected(saved.error());
  }
  return tokens->access_token;
}

// Every failure becomes nullopt, so a caller cannot tell being offline from being signed out.
std::optional<std::string> AccountStore::current_access_token() {
  auto token = access_token_with_refresh(false);
  if (!token) return std::nullopt;
  return std::move(*token);
}

std::expected<MeLibrary, SessionError> AccountStore::fetch_library() {
  // The first round uses the token at hand. A 401 leads to a second round with a forced refresh,
  // in case the site dropped the token before its expiry. Failed requests and unreadable answers
  // return at once.
  for (int attempt = 0; attempt < 2; ++attempt) {
    auto token = access_token_with_refresh(attempt == 1);
    if (!token) return std::unexpected(token.error());
    const HeaderList headers = {bearer_header(*token),
                                {std::string(kAcceptHeader), std::string(kJsonType)}};
    auto answer =
        send_and_read(service_, "GET", kMeLibraryPath, headers, std::nullopt, kMeLibraryLimit);
    if (!answer) return std::unexpected(library_error_from(answer.error()));
    if (answer->status == 200) {
      auto library = read_me_library(answer->body);
      if (!library) {
        return std::unexpected(
            SessionError::invalid_answer(describe_record_error(library.error())));
      }
      return std::move(*library);
    }
    // Any status other than 200 and 401 ends the loop and is reported as service_unavailable.
    if (answer->status != 401) break;
    if (attempt == 1) {
      std::lock_guard lock(session_lock_);
      // A sign-in, refresh or sign-out may have changed the session meanwhile;
      // only the session whose token was refused ends, a replaced one is kept.
      const auto* tokens = std::get_if<TokenSet>(&session_);
      if (tokens == nullptr) return std::unexpected(no_session_error_locked());
      // When the tokens differ, the loop ends with service_unavailable and the new session stays
      // for the next call.
      if (tokens->access_token == *token) {
        expire_locked();
        return std::unexpected(SessionError::session_expired());
      }
    }
  }
  return std::unexpected(SessionError::service_unavailable());
}

std::expected<AccountStatus, SessionError> AccountStore::sign_out_account() {
  std::lock_guard lock(session_lock_);
  // The logout is sent while the tokens are still there. Its outcome does not matter, so signing
  // out also works offline.
  if (const auto* tokens = std::get_if<TokenSet>(&session_)) send_logout(site_, *tokens);
  session_ = SignedOut{};
  delete_account_file();
  return AccountStatus{};
}

// Runs the browser flow without touching the session, so session_lock_ stays free while the user
// takes time to answer.
std::expected<TokenSet, SessionError> AccountStore::browser_tokens() {
  // Bound first, because the redirect address needs the port and the listener must exist before
  // the browser can call back.
  auto bound = bind_callback_listener(config_.callback_ports);
  if (!bound) return std::unexpected(SessionError::sign_in(bound.error()));
  const std::string redirect = redirect_address(bound->port);
  // The challenge goes into the address, while the verifier stays here until the code is
  // exchanged.
  auto pkce = make_pkce_pair();
  if (!pkce) return std::unexpected(SessionError::sign_in(pkce.error()));
  auto state = random_token_b64url(24);
  if (!state) return std::unexpected(SessionError::sign_in(state.error()));
  auto url = build_authorize_url(config_.site_base, redirect, pkce->challenge, *state);
  if (!url) return std::unexpected(SessionError::sign_in(url.error()));
  if (auto opened = opener_->open_url(*url); !opened) {
    return std::unexpected(
        SessionError::sign_in(OAuthError::browser(core::describe_platform_error(opened.error()))));
  }
  auto code = await_oauth_callback(bound->listener, *state, options_.sign_in_wait);
  if (!code) return std::unexpected(SessionError::sign_in(code.error()));
  // The redirect must be the same text as in the authorize address, since OAuth servers compare
  // the two.
  auto tokens = exchange_code(site_, *code, pkce->verifier, redirect, *state, now());
  if (!tokens) return std::unexpected(SessionError::sign_in(tokens.error()));
  return std::move(*tokens);
}

std::expected<AccountStatus, SessionError> AccountStore::sign_in_with_browser() {
  // A second sign-in fails at once and does not wait for the first. The lock is released on every
  // return.
  std::unique_lock sign_in(sign_in_lock_, std::try_to_lock);
  if (!sign_in.owns_lock()) {
    return std::unexpected(SessionError::sign_in_in_progress());
  }
  auto tokens = browser_tokens();
  if (!tokens) return std::unexpected(tokens.error());
  {
    // Saved and installed under one hold, so a concurrent refresh cannot
    // leave the file holding another session than the one in memory.
    std::lock_guard lock(session_lock_);
    // If preparing or saving fails, the new tokens are dropped and the previous session stays in
    // memory.
    auto replacement = prepare_account_file();
    if (!replacement) return std::unexpected(replacement.error());
    if (auto saved = save_account_file(*tokens, std::move(*replacement)); !saved) {
      return std::unexpected(saved.error());
    }
    session_ = std::move(*tokens);
  }
  // The block above has ended, so session_lock_ is free again for current_account to take.
  return current_account();
}

}  // namespace harventa::cloud
