/*
 * Builds an HTTP client bound to one accepted origin and sends requests through libcurl.
 * new_api_client checks the base address and fixes the limits; send_request then joins base and
 * path and returns an Answer whose body is still to be read. read_body_limited collects that body
 * up to a size, and send_and_read does both steps in one call. HTTP error statuses are not
 * examined here, so callers have to look at the status themselves.
 */
#include "harventa/cloud/api_client.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <mutex>

#include "curl_url.hpp"
#include "http_transfer.hpp"

namespace harventa::cloud {
namespace {

// An absent part reads as empty text, which is enough for comparing. Where it matters that a part
// is there at all, has_url_part is used.
std::string url_part(CURLU* url, CURLUPart part) { return curl_url_part(url, part).value_or(""); }

bool has_url_part(CURLU* url, CURLUPart part) { return curl_url_part(url, part).has_value(); }

// The text has no trailing slash, so a path such as /v1/me/library can be appended directly. The
// loopback flag is passed on to the transfer policy.
struct AcceptedBase {
  std::string text;
  bool loopback;
};

// An https origin, or an http origin on the loopback interface.
std::optional<AcceptedBase> accept_base(std::string_view given) {
  std::string text(given);
  while (text.ends_with('/')) text.pop_back();
  if (text.find_first_of("?#@") != std::string::npos) return std::nullopt;

  // The flag lets libcurl parse schemes it does not support; the scheme check below then decides.
  auto parsed = parse_curl_url(text, CURLU_NON_SUPPORT_SCHEME);
  if (!parsed) return std::nullopt;
  CURLU* url = parsed->get();
  std::string scheme = url_part(url, CURLUPART_SCHEME);
  std::string host = url_part(url, CURLUPART_HOST);
  // Lower case makes LOCALHOST match too. The unsigned char parameter matters, as std::tolower is
  // undefined for negative values.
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
  // The static runs the initialisation once, even with several threads, and later calls get the
  // same result, a failure included.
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
  // The policy is const and shared, so the limits stay as they were when the client was built.
  auto policy = std::make_shared<const HttpPolicy>(
      HttpPolicy{options.wait_limit, accepted->loopback, options.snapshot_limit});
  return ApiClient(std::move(accepted->text), std::move(policy),
                   std::make_shared<ConnectionPool>());
}

std::expected<Answer, ApiError> send_request(const ApiClient& client, std::string_view method,
                                             std::string_view path, const HeaderList& headers,
                                             std::optional<std::string_view> body,
                                             const GiveUp& give_up) {
  // Base and path are simply joined, so the path must start with a slash and already be encoded.
  auto transfer =
      send_transfer(client.pool_, *client.policy_, client.api_base() + std::string(path), method,
                    headers, body, give_up);
  if (!transfer) return std::unexpected(transfer.error());
  return Answer(std::move(*transfer));
}

// The Answer owns its transfer. After a move the pointer is null, so the accessors must not be
// called on the moved-from object.
Answer::Answer(std::unique_ptr<Transfer> transfer) : transfer_(std::move(transfer)) {}
Answer::Answer(Answer&&) noexcept = default;
Answer& Answer::operator=(Answer&&) noexcept = default;
Answer::~Answer() = default;

std::uint16_t Answer::status() const { return transfer_->status; }

const HeaderList& Answer::headers() const { return transfer_->headers; }

// Names match in any case. If a header occurs more than once, the first one is returned.
std::optional<std::string> Answer::header(std::string_view name) const {
  for (const auto& [key, value] : transfer_->headers) {
    if (equals_ignoring_case(key, name)) return value;
  }
  return std::nullopt;
}

std::optional<std::string> Answer::etag() const { return transfer_->etag; }

std::optional<std::uint64_t> Answer::content_length() const { return transfer_->content_length(); }

// libcurl gives this result when the connection ends before the announced length has arrived.
bool Answer::closed_early() const { return transfer_->result == CURLE_PARTIAL_FILE; }

std::expected<void, ApiError> Answer::read_body(const std::function<bool(std::string_view)>& sink) {
  return transfer_->read_body(sink);
}

std::expected<std::string, ApiError> read_body_limited(Answer& answer, std::size_t limit,
                                                       const GiveUp& give_up) {
  std::string too_large = "body larger than " + std::to_string(limit) + " bytes";
  // A body announced as too large is refused before any of it is read. Without a length, the count
  // in the loop below decides.
  if (auto length = answer.content_length(); length && *length > limit) {
    return std::unexpected(ApiError::invalid_answer(too_large));
  }
  std::string body;
  bool over = false;
  bool given_up = false;
  auto read = answer.read_body([&](std::string_view piece) {
    if (give_up && give_up()) {
      given_up = true;
      return false;
    }
    // Leaves room for one byte over the limit, which is enough to detect the excess. With a limit
    // of 10 and 8 bytes held, a piece of 20 adds 3, making 11, and reading stops.
    std::size_t room = limit + 1 - body.size();
    body.append(piece.substr(0, room));
    over = body.size() > limit;
    return !over;
  });
  // The two flags come before the read result, so a stop requested by the callback is reported
  // with its real cause.
  if (over) return std::unexpected(ApiError::invalid_answer(too_large));
  if (given_up) return std::unexpected(ApiError::network(std::string(kGivenUp)));
  if (!read) return std::unexpected(read.error());
  return body;
}

std::expected<ReadAnswer, ApiError> send_and_read(const ApiClient& client, std::string_view method,
                                                  std::string_view path, const HeaderList& headers,
                                                  std::optional<std::string_view> body,
                                                  std::size_t limit, const GiveUp& give_up) {
  auto answer = send_request(client, method, path, headers, body, give_up);
  if (!answer) return std::unexpected(answer.error());
  // The same give_up covers both the sending and the reading.
  auto read = read_body_limited(*answer, limit, give_up);
  if (!read) return std::unexpected(read.error());
  return ReadAnswer{answer->status(), answer->headers(), std::move(*read)};
}

}  // namespace harventa::cloud
