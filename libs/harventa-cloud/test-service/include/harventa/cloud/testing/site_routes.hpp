#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "harventa/cloud/testing/sign_in_state_file.hpp"
#include "harventa/cloud/testing/test_service.hpp"

namespace harventa::cloud::test_support {

// How the authorize page sends the browser back. Confirm shows a page on
// which the user approves or denies; the others answer at once.
enum class AuthorizeOutcome { Approve, Deny, ForeignState, NoCode, NoRedirect, Confirm };

struct SiteAccount {
  std::string id;  // lower-case UUID text
  std::string email;
};

// A file the download routes serve, with its faults.
struct SitePackage {
  std::string product_id;
  std::string file_name;
  std::string bytes;           // in memory, or...
  std::filesystem::path file;  // ...a file on disk (bytes empty)
  std::uint64_t size = 0;      // filled by add_package
  std::string sha256;          // filled by add_package
  bool account = true;         // authorisation and file request need the bearer token
  bool signed_request = false;
  // Faults of the next file answers (each used once).
  std::optional<std::size_t> cut_after;     // close after this many body bytes
  std::optional<std::size_t> stall_after;   // silence after this many body bytes...
  std::chrono::milliseconds stall{0};       // ...this long, or until the client hangs up
  bool wrong_bytes = false;                 // one byte flipped
  bool wrong_etag = false;                  // another entity tag
  bool whole_file = false;                  // the whole file with 200, whatever the range
  std::chrono::milliseconds head_delay{0};  // silence before the answer's head
};

// The maker's site (browser sign-in, token and logout endpoints) and the
// service's account routes (owned library, download grants and files) on a
// test service. The service's threads call its routes, so it stops the
// service before they go.
class SiteRoutes {
 public:
  explicit SiteRoutes(TestService& service);
  ~SiteRoutes();

  void set_account(SiteAccount account);
  void set_authorize_outcome(AuthorizeOutcome outcome);
  void set_expires_in(std::uint64_t seconds);
  void set_library_items(std::string items_json);  // a JSON array
  void add_package(SitePackage package);
  SitePackage& package(const std::string& product_id);
  // Accepts the refresh tokens kept in the file (read_sign_in_state) and keeps
  // every change to them there from now on, so a restart keeps the sessions.
  std::expected<void, SignInStateError> keep_sign_in_state(std::filesystem::path file);
  // Sends package files at about this many bytes a second, as over a real
  // connection (0: as fast as it can).
  void set_download_rate(std::uint64_t bytes_per_second);

  // An access token of the account, as a completed sign-in gives one.
  std::string issue_access_token();
  // Makes every issued access token unknown (the next use answers 401).
  void revoke_access_tokens();
  std::size_t live_refresh_tokens() const;
  std::vector<std::string> granted_codes() const;

 private:
  struct PendingCode {
    std::string challenge;
    std::string redirect;
    std::string state;
  };
  struct Grant {
    std::string product_id;
    std::string account_id;
  };

  TestResponse authorize(const TestRequest& request);
  TestResponse token(const TestRequest& request);
  TestResponse logout(const TestRequest& request);
  TestResponse library(const TestRequest& request);
  TestResponse authorize_download(const TestRequest& request);
  TestResponse download(const TestRequest& request);
  TestResponse issue_tokens(const std::string& account_id);
  std::string new_access_token(const std::string& account_id);  // the caller holds mutex_
  std::optional<std::string> bearer_account(const TestRequest& request) const;
  void save_sign_in_state();  // the caller holds mutex_

  TestService& service_;
  mutable std::mutex mutex_;
  SiteAccount account_{"0f8fad5b-d9cb-469f-a165-70867728950e", "customer@example.com"};
  AuthorizeOutcome outcome_ = AuthorizeOutcome::Approve;
  std::uint64_t expires_in_ = 3600;
  std::uint64_t download_rate_ = 0;
  std::string library_items_ = "[]";
  std::map<std::string, PendingCode> codes_;
  std::vector<std::string> granted_codes_;
  std::map<std::string, std::string> refresh_tokens_;  // token → account id
  std::filesystem::path state_file_;                   // empty: kept in memory only
  std::map<std::string, std::string> access_tokens_;   // token → account id
  std::map<std::string, SitePackage> packages_;
  std::map<std::string, Grant> grants_;
};

// Offers every file of the folder as a package open to everyone, its product
// id the file name without extension; returns the ids.
std::vector<std::string> serve_packages_folder(SiteRoutes& site,
                                               const std::filesystem::path& folder);

}  // namespace harventa::cloud::test_support
