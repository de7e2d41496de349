/*
 * Fetches the health record, the catalog snapshot and media files over one shared pattern: send
 * the request, check the status, read the body up to a limit, then parse it where it is a record.
 * Each step returns its own error at once, so a body is parsed only after a fitting status and a
 * complete read. Refusals go through error_from_answer.
 */
#include "harventa/cloud/api_client.hpp"
#include "harventa/cloud/endpoints.hpp"
#include "harventa/cloud/header_text.hpp"

namespace harventa::cloud {
namespace {

bool is_success(std::uint16_t status) { return status >= 200 && status <= 299; }

const HeaderList kAcceptJson = {{std::string(kAcceptHeader), std::string(kJsonType)}};

}  // namespace

// The detail is a bonus: if the body is too long, unreadable or not a valid envelope, the error
// still carries the status.
ApiError error_from_answer(Answer& answer) {
  std::optional<ErrorDetail> detail;
  if (auto body = read_body_limited(answer, kErrorEnvelopeLimit)) {
    if (auto envelope = read_error_body(*body)) detail = std::move(envelope->error);
  }
  return ApiError::http(answer.status(), std::move(detail));
}

std::expected<Health, ApiError> fetch_health(const ApiClient& client) {
  auto answer = send_request(client, "GET", kHealthPath, kAcceptJson);
  if (!answer) return std::unexpected(answer.error());
  if (!is_success(answer->status())) return std::unexpected(error_from_answer(*answer));
  auto body = read_body_limited(*answer, kHealthLimit);
  if (!body) return std::unexpected(body.error());
  auto health = read_health(*body);
  if (!health)
    return std::unexpected(ApiError::invalid_answer(describe_record_error(health.error())));
  return std::move(*health);
}

std::expected<SnapshotFetch, ApiError> fetch_catalog_snapshot(
    const ApiClient& client, const std::optional<std::string>& etag) {
  // A copy, because the shared list is constant and the tag is added for this request only.
  HeaderList headers = kAcceptJson;
  if (etag) headers.emplace_back(kIfNoneMatchHeader, *etag);
  auto answer = send_request(client, "GET", kCatalogSnapshotPath, headers);
  if (!answer) return std::unexpected(answer.error());
  // Must come before the next check, which treats every status but 200 as an error, other 2xx ones
  // included.
  if (answer->status() == 304) return SnapshotNotModified{};
  if (answer->status() != 200) return std::unexpected(error_from_answer(*answer));
  std::optional<std::string> new_tag = answer->etag();
  auto body = read_body_limited(*answer, client.snapshot_limit());
  if (!body) return std::unexpected(body.error());
  auto snapshot = read_snapshot(*body);
  if (!snapshot)
    return std::unexpected(ApiError::invalid_answer(describe_record_error(snapshot.error())));
  // The new tag is handed out only together with a snapshot that was parsed, so a failed read
  // gives the caller no tag for it.
  return SnapshotModified{std::move(new_tag), std::move(*snapshot)};
}

std::expected<std::string, ApiError> fetch_media(const ApiClient& client,
                                                 std::string_view reference) {
  // The reference is appended as it is, without escaping, so it must already have its final form.
  std::string path = std::string(kMediaPathPrefix) + std::string(reference);
  auto answer = send_request(client, "GET", path, {});
  if (!answer) return std::unexpected(answer.error());
  if (!is_success(answer->status())) return std::unexpected(error_from_answer(*answer));
  return read_body_limited(*answer, kMediaLimit);
}

std::expected<SnapshotFetch, ApiError> ApiClient::catalog_source_fetch(
    const std::optional<std::string>& etag) {
  return fetch_catalog_snapshot(*this, etag);
}

}  // namespace harventa::cloud
