#include "harventa/cloud/api_client.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <mutex>

#include "curl_url.hpp"
#include "http_transfer.hpp"

namespace harventa::cloud {
namespace {

std::string url_part(CURLU* url, CURLUPart part) { return curl_url_part(url, part).value_or(""); }

bool has_url_part(CURLU* url, CURLUPart part) { return curl_url_part(url, part).has_value(); }

struct AcceptedBase {
  std::string text;
  bool loopback;
};

// An https origin, or an http origin on the loopback interface.
std::optional<AcceptedBase> accept_base(std::string_view given) {
  std::string text(given);
  while (text.ends_with('/')) text.pop_back();
  if (text.find_first_of("?#@") != std::string::npos) return std::nullopt;

  auto parsed = parse_curl_url(text, CURLU_NON_SUPPORT_SCHEME);
  if (!parsed) return std::nullopt;
  CURLU* url = parsed->get();
  std::string scheme = url_part(url, CURLUPART_SCHEME);
  std::string host = url_part(url, CURLUPART_HOST);
  std::ranges::transform(host, host.begin(), [](unsigned char c) { return std::tolower(c); });
  bool loopback = host == "127.0.0.1" || host == "localhost" || host == "[::1]";
  bool scheme_ok = scheme == "https" || (scheme == "http" && loopback);
  if (!scheme_ok || host.empty() || url_part(url, CURLUPART_PATH) != "/" ||
      has_url_part(url, CURLUPART_QUERY) || has_url_part(url, CURLUPART_FRAGMENT) ||
      has_url_part(url, CURLUPART_USER) || has_url_part(url, CURLUPART_PASSWORD)) {
    return std::nullopt;
  }
  return AcceptedBase{std::move(text), loopback};
}

CURLcode global_init() {
  static CURLcode result = curl_global_init(CURL_GLOBAL_DEFAULT);
  return result;
}

}  // namespace

std::string describe_client_config_error(const ClientConfigError& error) {
  switch (error.kind) {
    case ClientConfigError::Kind::InsecureBase:
      return "the API address must be https, or http on the loopback interface: " + error.payload;
    case ClientConfigError::Kind::Build:
      return "cannot build the HTTP client: " + error.payload;
  }
  return {};
}

std::string debug_client_config_error(const ClientConfigError& error) {
  const char* variant =
      error.kind == ClientConfigError::Kind::InsecureBase ? "InsecureBase(" : "Build(";
  return variant + error.payload + ")";
}

std::string describe_api_error(const ApiError& error) {
  switch (error.kind) {
    case ApiError::Kind::Network:
      return "network: " + error.text;
    case ApiError::Kind::Http: {
      std::string result = "HTTP " + std::to_string(error.status);
      if (error.detail) result += ": " + error.detail->message;
      return result;
    }
    case ApiError::Kind::InvalidAnswer:
      return "invalid answer: " + error.text;
  }
  return {};
}

ApiClient::ApiClient(std::string api_base, std::shared_ptr<const HttpPolicy> policy,
                     std::shared_ptr<ConnectionPool> pool)
    : api_base_(std::move(api_base)), policy_(std::move(policy)), pool_(std::move(pool)) {}

std::size_t ApiClient::snapshot_limit() const { return policy_->snapshot_limit; }

std::expected<ApiClient, ClientConfigError> new_api_client(std::string_view base,
                                                           ClientOptions options) {
  auto accepted = accept_base(base);
  if (!accepted) {
    return std::unexpected(ClientConfigError::insecure_base(std::string(base)));
  }
  if (CURLcode result = global_init(); result != CURLE_OK) {
    return std::unexpected(ClientConfigError::build(curl_easy_strerror(result)));
  }
  auto policy = std::make_shared<const HttpPolicy>(
      HttpPolicy{options.wait_limit, accepted->loopback, options.snapshot_limit});
  return ApiClient(std::move(accepted->text), std::move(policy),
                   std::make_shared<ConnectionPool>());
}

}  // namespace harventa::cloud
