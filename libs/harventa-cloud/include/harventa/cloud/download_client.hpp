#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "harventa/cloud/account_service.hpp"
#include "harventa/cloud/api_client.hpp"
#include "harventa/cloud/library_records.hpp"
#include "harventa/cloud/request_signing.hpp"

namespace harventa::cloud {

struct DownloadError {
  enum class Kind {
    Network,
    NotAuthorized,
    NotAvailable,
    GrantExpired,
    InvalidAnswer,
    LocalFile,
    Stopped
  };
  Kind kind;
  std::string text;  // Network, InvalidAnswer, LocalFile

  static DownloadError network(std::string text) { return {Kind::Network, std::move(text)}; }
  static DownloadError not_authorized() { return {Kind::NotAuthorized, {}}; }
  static DownloadError not_available() { return {Kind::NotAvailable, {}}; }
  static DownloadError grant_expired() { return {Kind::GrantExpired, {}}; }
  static DownloadError invalid_answer(std::string text) {
    return {Kind::InvalidAnswer, std::move(text)};
  }
  static DownloadError local_file(std::string text) { return {Kind::LocalFile, std::move(text)}; }
  static DownloadError stopped() { return {Kind::Stopped, {}}; }
  friend bool operator==(const DownloadError&, const DownloadError&) = default;
};

std::string describe_download_error(const DownloadError& error);

// Receives the number of bytes now on disk, after every piece and again
// while the transfer stalls; false stops the transfer.
using DownloadProgress = std::function<bool(std::uint64_t)>;

// Grant authorisation and resumable, entity-tag-bound file downloads.
class DownloadClient {
 public:
  const ApiClient& api() const { return client_; }
  bool has_device_key() const { return device_key_ != nullptr; }

 private:
  friend std::expected<DownloadClient, DownloadError> new_download_client(
      ApiClient, std::shared_ptr<const DeviceKey>);
  friend DownloadClient attach_token_source(DownloadClient, std::shared_ptr<TokenSource>);
  friend std::expected<HeaderList, DownloadError> signing_headers(const DownloadClient&,
                                                                  std::string_view,
                                                                  std::string_view,
                                                                  std::string_view);
  friend std::optional<std::string> bearer_token(const DownloadClient&);

  struct EnvironmentCache {
    std::mutex lock;
    std::optional<std::string> environment;
  };

  DownloadClient(ApiClient client, std::shared_ptr<const DeviceKey> key)
      : client_(std::move(client)), device_key_(std::move(key)) {}

  ApiClient client_;
  std::shared_ptr<const DeviceKey> device_key_;
  std::shared_ptr<TokenSource> token_source_;
  std::shared_ptr<EnvironmentCache> environment_ = std::make_shared<EnvironmentCache>();
};

// Refuses a key of another kind than test_download.
std::expected<DownloadClient, DownloadError> new_download_client(
    ApiClient client, std::shared_ptr<const DeviceKey> device_key = nullptr);
DownloadClient attach_token_source(DownloadClient client, std::shared_ptr<TokenSource> source);

// The signed headers of a request; empty without a device key.
std::expected<HeaderList, DownloadError> signing_headers(const DownloadClient& client,
                                                         std::string_view method,
                                                         std::string_view path,
                                                         std::string_view body);

// Asks for a grant; `give_up` (when set) ends the wait for the answer as `Stopped`.
std::expected<DownloadGrant, DownloadError> authorize_download(
    const DownloadClient& client, const DownloadAuthorizeRequest& request,
    const GiveUp& give_up = {});

// Fetches the grant's file into `partial`, resuming after the bytes already
// there when the service still serves the same entity. `progress` is also
// asked while the answer's head is awaited; false stops the fetch.
std::expected<void, DownloadError> download_with_grant(const DownloadClient& client,
                                                       const DownloadGrant& grant,
                                                       const std::filesystem::path& partial,
                                                       const DownloadProgress& progress);

}  // namespace harventa::cloud
