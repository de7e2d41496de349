#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "harventa/cloud/account_service.hpp"
#include "harventa/cloud/api_client.hpp"
#include "harventa/cloud/library_records.hpp"
#include "harventa/cloud/session_error.hpp"
#include "harventa/cloud/token_request.hpp"
#include "harventa/core/platform/file_io.hpp"
#include "harventa/core/platform/secret_protector.hpp"
#include "harventa/core/platform/url_opener.hpp"

namespace harventa::cloud {

// The site base and the loopback callback ports, in the order they are tried.
struct SiteSignInConfig {
  std::string site_base;
  std::vector<std::uint16_t> callback_ports;
};

// The configuration for this build's site and ports, or none when the site
// base is not an acceptable origin.
std::optional<SiteSignInConfig> make_site_sign_in_config(std::string_view site_base,
                                                         std::vector<std::uint16_t> ports);
// The site base of this build.
std::string_view production_site_base();
inline constexpr std::uint16_t kCallbackPorts[] = {48217, 48218};

struct AccountStoreOptions {
  std::chrono::milliseconds sign_in_wait{std::chrono::seconds(600)};
  std::function<std::uint64_t()> now;  // UNIX seconds; the system clock when empty
};

// The one holder of the customer's web account and its tokens.
class AccountStore final : public AccountService, public TokenSource {
 public:
  AccountStatus current_account() override;
  std::expected<MeLibrary, SessionError> fetch_library() override;
  std::expected<AccountStatus, SessionError> sign_out_account() override;
  std::optional<std::string> current_access_token() override;

  // Signs in through the system browser; blocks until the redirect or the
  // time limit.
  std::expected<AccountStatus, SessionError> sign_in_with_browser();
  std::expected<std::string, SessionError> access_token_with_refresh(bool force);

  const std::filesystem::path& account_file() const { return account_file_; }

 private:
  struct SignedOut {};
  struct Expired {};
  using SessionState = std::variant<SignedOut, Expired, TokenSet>;

  friend std::expected<std::shared_ptr<AccountStore>, SessionError> load_account_store(
      SiteSignInConfig, ApiClient, std::shared_ptr<const core::UrlOpener>,
      std::shared_ptr<const core::SecretProtector>, const std::filesystem::path&,
      AccountStoreOptions);

  AccountStore(ApiClient site, SiteSignInConfig config, ApiClient service,
               std::shared_ptr<const core::UrlOpener> opener,
               std::shared_ptr<const core::SecretProtector> protector,
               std::filesystem::path account_file, AccountStoreOptions options);

  std::uint64_t now() const;
  std::expected<TokenSet, SessionError> browser_tokens();
  // A replacement of the account file, made before the tokens it will hold
  // exist: LocalStorage when the data folder cannot take it.
  std::expected<core::FileReplacement, SessionError> prepare_account_file() const;
  std::expected<void, SessionError> save_account_file(const TokenSet& tokens,
                                                      core::FileReplacement replacement);
  // Writes the session's account file again unless it is the one written or
  // read last (a missing, replaced or changed file, or a failed save).
  void keep_account_file_locked(const TokenSet& tokens);
  // NotSignedIn or SessionExpired, for a session without tokens.
  SessionError no_session_error_locked() const;
  void expire_locked();
  void delete_account_file();

  ApiClient site_;
  SiteSignInConfig config_;
  ApiClient service_;
  std::shared_ptr<const core::UrlOpener> opener_;
  std::shared_ptr<const core::SecretProtector> protector_;
  std::filesystem::path account_file_;
  AccountStoreOptions options_;

  std::mutex session_lock_;
  SessionState session_;
  // The account file holding the session's tokens as written or read last;
  // none when they are not saved.
  std::optional<core::WrittenFile> written_;
  std::mutex sign_in_lock_;
};

std::expected<std::shared_ptr<AccountStore>, SessionError> load_account_store(
    SiteSignInConfig config, ApiClient service, std::shared_ptr<const core::UrlOpener> opener,
    std::shared_ptr<const core::SecretProtector> protector,
    const std::filesystem::path& data_folder, AccountStoreOptions options = {});

}  // namespace harventa::cloud
