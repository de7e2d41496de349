/*
 * Plays the website's part of sign-in and downloads. A launcher gets a code from authorize, trades
 * it at token for an access and a refresh token, and uses the access token for the library and for
 * download grants, which download then redeems for bytes. Handlers and setters share the members
 * under mutex_. The private helpers new_access_token, issue_tokens, save_sign_in_state and
 * bearer_account do not lock, so their callers must already hold it. Packages also carry fault
 * settings that let a test break a download in a chosen way.
 */
#include "harventa/cloud/testing/site_routes.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <iostream>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <utility>

#include "harventa/cloud/account_records.hpp"
#include "harventa/cloud/authorize_request.hpp"
#include "harventa/cloud/form_encoding.hpp"
#include "harventa/cloud/testing/sign_in_state_file.hpp"
#include "harventa/core/hash.hpp"
#include "harventa/core/json.hpp"

namespace harventa::cloud::test_support {
namespace {

// The argument counts random bytes, not characters of the result. Without randomness it throws, so
// no guessable code or token is handed out.
std::string random_text(std::size_t bytes) {
  auto text = random_token_b64url(bytes);
  if (!text) throw std::runtime_error("test site: no randomness");
  return std::move(*text);
}

TestResponse json_answer(int status, const core::Json& body) {
  TestResponse response;
  response.status = status;
  response.headers = {{"content-type", "application/json"}};
  response.body = core::write_json(body);
  return response;
}

TestResponse oauth_refusal(std::string_view error) { return json_answer(400, {{"error", error}}); }

TestResponse status_only(int status) {
  TestResponse response;
  response.status = status;
  return response;
}

// The text goes into a quoted href attribute, so both kinds of quotes are replaced along with the
// markup characters. An address a?x=1&y=2 becomes a?x=1&amp;y=2, which the browser turns back
// before following it.
std::string html_escape(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// The page on which the user decides; each choice asks the same address again
// with its decision.
TestResponse confirm_page(std::string_view target) {
  // Joining with & is right because authorize calls this only after finding its parameters in the
  // query, so the target already contains a question mark.
  const std::string approve = html_escape(std::string(target) + "&decision=approve");
  const std::string deny = html_escape(std::string(target) + "&decision=deny");
  TestResponse response = status_only(200);
  // The policy blocks everything except inline styles, which the page's own style block needs.
  response.headers = {{"content-type", "text/html; charset=utf-8"},
                      {"content-security-policy", "default-src 'none'; style-src 'unsafe-inline'"}};
  response.body =
      "<!doctype html><html lang=\"it\"><meta charset=\"utf-8\"><title>Accesso</title>"
      "<style>body{font:16px sans-serif;margin:4em auto;max-width:30em}"
      "a{display:inline-block;margin:1em 1em 0 0;padding:.5em 1em;border:1px solid}</style>"
      "<h1>HARVENTA DESKTOP chiede di accedere al tuo account</h1>"
      "<p>Servizio di sviluppo locale: nessuna password richiesta.</p>"
      "<a href=\"" +
      approve + "\">Consenti</a><a href=\"" + deny + "\">Rifiuta</a></html>";
  return response;
}

// Works on the full target, as the query is needed undecoded: /a?x=1&y=2 gives x=1&y=2. A target
// without a question mark gives an empty string.
std::string query_of(const TestRequest& request) {
  const std::size_t mark = request.target.find('?');
  return mark == std::string::npos ? std::string() : request.target.substr(mark + 1);
}

// A missing field reads as an empty string, so the comparisons and lookups in token treat it like
// a wrong value.
std::string form(const TestRequest& request, std::string_view name) {
  return form_value(request.body, name).value_or("");
}

// "bytes=<n>-" → n
std::optional<std::uint64_t> range_start(std::string_view range) {
  if (!range.starts_with("bytes=") || !range.ends_with('-')) return std::nullopt;
  // Removes the 6 characters of "bytes=" and the final dash: "bytes=100-" has 10 characters and
  // leaves the 3 of "100". Ranges with an end, such as bytes=100-199, were refused above.
  range = range.substr(6, range.size() - 7);
  std::uint64_t start = 0;
  const auto [end, error] = std::from_chars(range.data(), range.data() + range.size(), start);
  // The number must fill the whole text. This also rejects "bytes=-", which leaves nothing to
  // parse, and values too large for 64 bits.
  if (error != std::errc() || end != range.data() + range.size()) return std::nullopt;
  return start;
}

}  // namespace

SiteRoutes::SiteRoutes(TestService& service) : service_(service) {
  service.on("GET", "/desktop/authorize", [this](const TestRequest& r) { return authorize(r); });
  service.on("POST", "/api/desktop/v1/token", [this](const TestRequest& r) { return token(r); });
  service.on("POST", "/api/desktop/v1/logout", [this](const TestRequest& r) { return logout(r); });
  service.on("GET", "/v1/me/library", [this](const TestRequest& r) { return library(r); });
  service.on("POST", "/v1/downloads/authorize",
             [this](const TestRequest& r) { return authorize_download(r); });
  service.on_prefix("GET", "/v1/downloads/", [this](const TestRequest& r) { return download(r); });
}

// The handlers hold a bare this pointer, so the service is stopped before the members they use are
// destroyed. The service must therefore outlive this object.
SiteRoutes::~SiteRoutes() { service_.stop(); }

void SiteRoutes::set_account(SiteAccount account) {
  std::lock_guard lock(mutex_);
  account_ = std::move(account);
}

void SiteRoutes::set_authorize_outcome(AuthorizeOutcome outcome) {
  std::lock_guard lock(mutex_);
  outcome_ = outcome;
}

void SiteRoutes::set_expires_in(std::uint64_t seconds) {
  std::lock_guard lock(mutex_);
  expires_in_ = seconds;
}

void SiteRoutes::set_download_rate(std::uint64_t bytes_per_second) {
  std::lock_guard lock(mutex_);
  download_rate_ = bytes_per_second;
}

// The text is kept unparsed. library parses it on each request and throws there if it is not valid
// JSON.
void SiteRoutes::set_library_items(std::string items_json) {
  std::lock_guard lock(mutex_);
  library_items_ = std::move(items_json);
}

void SiteRoutes::add_package(SitePackage package) {
  // Empty bytes mean that the package lives in its file. Digest and size are computed here in both
  // cases, replacing whatever the caller put in those fields.
  if (package.bytes.empty()) {
    auto digest = core::sha256_file(package.file);
    if (!digest) throw std::runtime_error("test site: cannot read " + package.file.string());
    package.sha256 = core::hex_lower(*digest);
    package.size = std::filesystem::file_size(package.file);
  } else {
    package.sha256 = core::hex_lower(core::sha256_bytes(package.bytes));
    package.size = package.bytes.size();
  }
  // Taken only after the hashing, so a large file does not hold up requests meanwhile.
  std::lock_guard lock(mutex_);
  // A second package with the same product id replaces the first, including its fault settings.
  packages_[package.product_id] = std::move(package);
}

// Gives a test access to the fault settings of a stored package. An unknown id throws
// std::out_of_range. The lock covers only the lookup, so change the fields while no request is
// using the package.
SitePackage& SiteRoutes::package(const std::string& product_id) {
  std::lock_guard lock(mutex_);
  return packages_.at(product_id);
}

// Loads the tokens in the file and makes it the target of later saves. Call it before anyone signs
// in, because the loaded list replaces the one in memory. If reading fails, neither the tokens nor
// the file name change.
std::expected<void, SignInStateError> SiteRoutes::keep_sign_in_state(std::filesystem::path file) {
  auto tokens = read_sign_in_state(file);
  if (!tokens) return std::unexpected(tokens.error());
  std::lock_guard lock(mutex_);
  refresh_tokens_ = std::move(*tokens);
  state_file_ = std::move(file);
  return {};
}

void SiteRoutes::save_sign_in_state() {
  // No file was chosen, so tokens live only as long as this object.
  if (state_file_.empty()) return;
  // The tokens stay valid in memory; only the next start would not know them.
  if (auto saved = write_sign_in_state(state_file_, refresh_tokens_); !saved) {
    std::cerr << "test site: sign-in state not kept: "
              << describe_sign_in_state_error(saved.error()) << "\n";
  }
}

std::string SiteRoutes::issue_access_token() {
  std::lock_guard lock(mutex_);
  return new_access_token(account_.id);
}

std::string SiteRoutes::new_access_token(const std::string& account_id) {
  std::string access = std::string(kAccessTokenPrefix) + random_text(32);
  access_tokens_[access] = account_id;
  return access;
}

// Refresh tokens are kept, so a client finds its access token refused with 401 but can still
// obtain a new one.
void SiteRoutes::revoke_access_tokens() {
  std::lock_guard lock(mutex_);
  access_tokens_.clear();
}

std::size_t SiteRoutes::live_refresh_tokens() const {
  std::lock_guard lock(mutex_);
  return refresh_tokens_.size();
}

std::vector<std::string> SiteRoutes::granted_codes() const {
  std::lock_guard lock(mutex_);
  return granted_codes_;
}

TestResponse SiteRoutes::authorize(const TestRequest& request) {
  const std::string query = query_of(request);
  const auto redirect = form_value(query, "redirect_uri");
  const auto state = form_value(query, "state");
  const auto challenge = form_value(query, "code_challenge");
  // A request that fails these checks gets a plain 400 and no redirect, since its redirect address
  // may be the wrong part. Only loopback addresses with a port are accepted.
  if (!redirect || !redirect->starts_with("http://127.0.0.1:") || !state || !challenge ||
      form_value(query, "response_type") != "code" ||
      form_value(query, "client_id") != "harventa-launcher" ||
      form_value(query, "code_challenge_method") != "S256") {
    return status_only(400);
  }
  std::lock_guard lock(mutex_);
  AuthorizeOutcome outcome = outcome_;
  if (outcome == AuthorizeOutcome::Confirm) {
    const auto decision = form_value(query, "decision");
    // The first visit has no decision and shows the page. Its links repeat the same target with a
    // decision added, which brings the browser back here with all parameters intact.
    if (!decision) return confirm_page(request.target);
    // Anything other than "approve" counts as a refusal.
    outcome = *decision == "approve" ? AuthorizeOutcome::Approve : AuthorizeOutcome::Deny;
  }
  std::string location = *redirect + "?";
  switch (outcome) {
    case AuthorizeOutcome::Approve: {
      const std::string code = random_text(24);
      // The code is tied to the challenge, redirect address and state of this request, and token
      // compares all three before it issues anything.
      codes_[code] = {*challenge, *redirect, *state};
      granted_codes_.push_back(code);
      location += form_encode({{"code", code}, {"state", *state}});
      break;
    }
    case AuthorizeOutcome::Deny:
      location += form_encode({{"error", "access_denied"}, {"state", *state}});
      break;
    case AuthorizeOutcome::ForeignState:
      // This code is not recorded in codes_, so token would refuse it. The foreign state lets a
      // test see whether the client rejects an answer it did not ask for.
      location += form_encode({{"code", random_text(24)}, {"state", random_text(24)}});
      break;
    case AuthorizeOutcome::NoCode:
      location += form_encode({{"state", *state}});
      break;
    case AuthorizeOutcome::NoRedirect:
    // Confirm has been turned into Approve or Deny above, so this label only completes the switch.
    case AuthorizeOutcome::Confirm:
      return status_only(200);
  }
  TestResponse response = status_only(302);
  response.headers = {{"location", location}};
  return response;
}

// Shared by both grant types. The refresh token is recorded and saved before the answer is built,
// so a client does not receive one that the server has yet to store. Access tokens are kept in
// memory only, and after a restart clients have to refresh.
TestResponse SiteRoutes::issue_tokens(const std::string& account_id) {
  const std::string access = new_access_token(account_id);
  const std::string refresh = std::string(kRefreshTokenPrefix) + random_text(32);
  refresh_tokens_[refresh] = account_id;
  save_sign_in_state();
  core::Json body = core::Json::object();
  body["access_token"] = access;
  body["token_type"] = "Bearer";
  // Only reported to the client. An access token here works until revoke_access_tokens clears it.
  body["expires_in"] = expires_in_;
  body["refresh_token"] = refresh;
  body["session_id"] = "6ba7b810-9dad-41d1-80b4-00c04fd430c8";
  body["account"] = {{"id", account_id}, {"email", account_.email}};
  return json_answer(200, body);
}

TestResponse SiteRoutes::token(const TestRequest& request) {
  // The content type must match exactly, so even an added charset parameter is refused.
  if (request.header("content-type") != "application/x-www-form-urlencoded" ||
      form(request, "client_id") != "harventa-launcher") {
    return oauth_refusal("invalid_client");
  }
  std::lock_guard lock(mutex_);
  const std::string grant_type = form(request, "grant_type");
  if (grant_type == "authorization_code") {
    auto pending = codes_.find(form(request, "code"));
    if (pending == codes_.end()) return oauth_refusal("invalid_grant");
    // Copied because the erase below invalidates the iterator. Erasing comes before the checks, so
    // a failed attempt also uses up the code.
    const PendingCode code = pending->second;
    codes_.erase(pending);  // a code works once
    // The PKCE check: the challenge computed from the verifier must equal the one given to
    // authorize, which ties the exchange to the client that began the sign-in.
    if (pkce_challenge(form(request, "code_verifier")) != code.challenge ||
        form(request, "redirect_uri") != code.redirect || form(request, "state") != code.state) {
      return oauth_refusal("invalid_grant");
    }
    return issue_tokens(account_.id);
  }
  if (grant_type == "refresh_token") {
    auto known = refresh_tokens_.find(form(request, "refresh_token"));
    if (known == refresh_tokens_.end()) return oauth_refusal("invalid_grant");
    const std::string account_id = account_.id;
    refresh_tokens_.erase(known);  // rotation: the old refresh token is spent
    // The save inside issue_tokens writes the removal of the old token and the new token together.
    return issue_tokens(account_id);
  }
  return oauth_refusal("unsupported_grant_type");
}

TestResponse SiteRoutes::logout(const TestRequest& request) {
  std::lock_guard lock(mutex_);
  // An unknown token also gets 204, so logging out twice is harmless. The file is rewritten only
  // when a token was removed.
  if (refresh_tokens_.erase(form(request, "refresh_token")) > 0) save_sign_in_state();
  return status_only(204);
}

// Returns the account the token was issued for, or nothing if the header is missing, uses another
// scheme or holds an unknown token. The 7 skipped characters are "Bearer " with its space.
std::optional<std::string> SiteRoutes::bearer_account(const TestRequest& request) const {
  const auto header = request.header("authorization");
  if (!header || !header->starts_with("Bearer ")) return std::nullopt;
  auto known = access_tokens_.find(header->substr(7));
  if (known == access_tokens_.end()) return std::nullopt;
  return known->second;
}

TestResponse SiteRoutes::library(const TestRequest& request) {
  std::lock_guard lock(mutex_);
  const auto account_id = bearer_account(request);
  if (!account_id) return status_only(401);
  core::Json body = core::Json::object();
  body["schema_version"] = 1;
  body["account"] = {{"id", *account_id},
                     {"email", account_.email},
                     {"email_verified", true},
                     {"display_name", nullptr},
                     {"avatar_url", nullptr}};
  body["items"] = core::Json::parse(library_items_);
  body["checked_at"] = "2026-10-23T12:00:00Z";
  return json_answer(200, body);
}

TestResponse SiteRoutes::authorize_download(const TestRequest& request) {
  std::lock_guard lock(mutex_);
  auto asked = core::read_json_strict(request.body);
  if (!asked || !asked->is_object() || !asked->contains("product_id") ||
      !(*asked)["product_id"].is_string()) {
    return status_only(400);
  }
  auto package = packages_.find((*asked)["product_id"].get<std::string>());
  const auto account_id = bearer_account(request);
  // Packages open to everyone need no account; the others answer 401 without one.
  if (!account_id && (package == packages_.end() || package->second.account)) {
    return status_only(401);
  }
  if (package == packages_.end()) return status_only(404);
  const std::string grant = random_text(32);
  // An anonymous grant stores an empty account id. download compares the id only for packages that
  // need an account.
  grants_[grant] = {package->first, account_id.value_or("")};
  core::Json body = core::Json::object();
  body["schema_version"] = 1;
  body["grant"] = grant;
  body["expires_at"] = "2099-01-01T00:00:00Z";
  body["max_requests"] = 16;
  body["signed"] = package->second.signed_request;
  body["account"] = package->second.account;
  body["file_name"] = package->second.file_name;
  // Size and digest come from add_package, so they describe the intact file even when a fault is
  // set to spoil the download.
  body["size_bytes"] = package->second.size;
  body["sha256"] = package->second.sha256;
  return json_answer(201, body);
}

TestResponse SiteRoutes::download(const TestRequest& request) {
  std::lock_guard lock(mutex_);
  // The grant is looked up but not removed, so a client can resume with further range requests on
  // the same one.
  auto grant = grants_.find(request.path.substr(std::string_view("/v1/downloads/").size()));
  if (grant == grants_.end()) return status_only(404);
  SitePackage& package = packages_.at(grant->second.product_id);
  // For a protected package the bearer token must belong to the account that got the grant. A
  // missing token compares unequal and also gives 401.
  if (package.account && bearer_account(request) != grant->second.account_id) {
    return status_only(401);
  }
  std::string etag = "\"" + package.sha256 + "\"";
  if (package.wrong_etag) {
    // Index 1 is the first hex digit after the opening quote. A 0 becomes 1 and any other digit
    // becomes 0, so the tag is sure to differ.
    etag[1] = etag[1] == '0' ? '1' : '0';
    package.wrong_etag = false;
  }

  std::uint64_t start = 0;
  const auto range = request.header("range");
  const auto if_range = request.header("if-range");
  // The range counts only if the client gave no If-Range or its tag still matches. Otherwise the
  // whole file is sent with 200, so a client does not join parts of two different files.
  if (range && (!if_range || *if_range == etag) && !package.whole_file) {
    const auto asked = range_start(*range);
    // A start at or past the end has nothing to send: for 1000 bytes, 999 is the last valid start.
    if (!asked || *asked >= package.size) return status_only(416);
    start = *asked;
  }
  // "bytes=0-" asks for everything and is answered with 200. For 1000 bytes, "bytes=400-" gives
  // 206 with content-range bytes 400-999/1000 and 600 bytes of content.
  TestResponse response = status_only(start == 0 ? 200 : 206);
  response.headers = {{"content-type", "application/octet-stream"}, {"etag", etag}};
  if (start > 0) {
    response.headers.emplace_back("content-range", "bytes " + std::to_string(start) + "-" +
                                                       std::to_string(package.size - 1) + "/" +
                                                       std::to_string(package.size));
  }
  if (package.bytes.empty()) {
    // Names only the file and the part to send, so a large package is not loaded into memory here.
    response.file_body = FileSlice{package.file, start, package.size - start};
  } else {
    response.body = package.bytes.substr(start);
  }
  if (package.wrong_bytes) {
    // Inverting all bits is sure to change the byte, while length and tag stay right, so only a
    // digest check can notice.
    if (!response.body.empty()) response.body[0] = static_cast<char>(~response.body[0]);
    package.wrong_bytes = false;
  }
  // With 1000000 bytes a second, 50000 bytes go out every 50 ms. The minimum of 1 keeps rates
  // below 20 from rounding down to nothing. A rate of 0 means no limit.
  if (download_rate_ > 0) {
    // A twentieth of a second's worth at a time.
    response.fault.drip_bytes = std::max<std::size_t>(download_rate_ / 20, 1);
    response.fault.drip_pause = std::chrono::milliseconds(50);
  }
  // This and the other package faults apply to one response and are then cleared, so a retry meets
  // an intact server. A request refused with 416 leaves this one waiting.
  if (package.cut_after) {
    response.fault.close_after = package.cut_after;
    package.cut_after.reset();
  }
  package.whole_file = false;
  // Reads the delay and resets it to its default in one step.
  response.fault.head_delay = std::exchange(package.head_delay, {});
  if (package.stall_after) {
    response.fault.stall_after = package.stall_after;
    response.fault.stall = package.stall;
    package.stall_after.reset();
  }
  return response;
}

// Each regular file becomes a package that needs no account, with the name minus its last
// extension as product id: reverb.1.zip gives reverb.1. A folder that cannot be opened throws. Ids
// come back in directory order, which is unspecified, and of two files with the same stem the
// later one is served.
std::vector<std::string> serve_packages_folder(SiteRoutes& site,
                                               const std::filesystem::path& folder) {
  std::vector<std::string> ids;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    SitePackage package;
    package.product_id = entry.path().stem().string();
    package.file_name = entry.path().filename().string();
    package.file = entry.path();
    package.account = false;
    site.add_package(std::move(package));
    ids.push_back(entry.path().stem().string());
  }
  return ids;
}

}  // namespace harventa::cloud::test_support
