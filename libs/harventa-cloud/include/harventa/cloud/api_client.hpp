#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "harventa/cloud/api_error.hpp"
#include "harventa/cloud/endpoints.hpp"
#include "harventa/cloud/header_text.hpp"
#include "harventa/cloud/service_records.hpp"
#include "harventa/cloud/snapshot_records.hpp"

namespace harventa::cloud {

struct ClientConfigError {
  enum class Kind { InsecureBase, Build };
  Kind kind;
  std::string payload;  // InsecureBase: the base as given; Build: the HTTP library's message

  static ClientConfigError insecure_base(std::string base) {
    return {Kind::InsecureBase, std::move(base)};
  }
  static ClientConfigError build(std::string message) { return {Kind::Build, std::move(message)}; }

  friend bool operator==(const ClientConfigError&, const ClientConfigError&) = default;
};

std::string describe_client_config_error(const ClientConfigError& error);
// "InsecureBase(...)" or "Build(...)"
std::string debug_client_config_error(const ClientConfigError& error);

struct SnapshotModified {
  std::optional<std::string> etag;
  Snapshot snapshot;
};
struct SnapshotNotModified {};
using SnapshotFetch = std::variant<SnapshotModified, SnapshotNotModified>;

// Where the catalog service gets its snapshots from.
class CatalogSource {
 public:
  virtual ~CatalogSource() = default;
  virtual std::string client_api_base() const = 0;
  virtual std::expected<SnapshotFetch, ApiError> catalog_source_fetch(
      const std::optional<std::string>& etag) = 0;
};

struct HttpPolicy;
struct Transfer;
class ConnectionPool;

// Asked at every look (ten a second) while a request waits for its answer or
// its body; true gives the request up, which is then a `Network` failure.
using GiveUp = std::function<bool()>;

// An answer whose head has arrived; its body is read by read_body_limited or
// read_body. Dropping it aborts the transfer.
class Answer {
 public:
  explicit Answer(std::unique_ptr<Transfer> transfer);
  Answer(Answer&&) noexcept;
  Answer& operator=(Answer&&) noexcept;
  ~Answer();

  std::uint16_t status() const;
  const HeaderList& headers() const;
  // First header of that name, compared without regard to case.
  std::optional<std::string> header(std::string_view name) const;
  // The first etag header, unless its value holds other than visible text.
  std::optional<std::string> etag() const;
  // The declared content length, when the answer gave one.
  std::optional<std::uint64_t> content_length() const;
  // After a failed read: the peer closed the connection before the declared length.
  bool closed_early() const;

  // Hands each piece of the body (as much as one read gives, at most 256 KiB)
  // to `sink` until the end, and an empty piece at every look that found none
  // (ten a second while the body stalls); a sink returning false stops the
  // transfer, which is then reported as finished. Failures (closed early,
  // more than the wait limit between pieces) are `Network`.
  std::expected<void, ApiError> read_body(const std::function<bool(std::string_view)>& sink);

 private:
  std::unique_ptr<Transfer> transfer_;
};

struct ClientOptions {
  // How long any one wait for the answer's head or for body data may last.
  std::chrono::milliseconds wait_limit{std::chrono::seconds(30)};
  // The largest catalog snapshot body that fetch_catalog_snapshot reads.
  std::size_t snapshot_limit = kCatalogSnapshotLimit;
};

class ApiClient : public CatalogSource {
 public:
  const std::string& api_base() const { return api_base_; }
  std::size_t snapshot_limit() const;

  std::string client_api_base() const override { return api_base_; }
  std::expected<SnapshotFetch, ApiError> catalog_source_fetch(
      const std::optional<std::string>& etag) override;

 private:
  friend std::expected<ApiClient, ClientConfigError> new_api_client(std::string_view,
                                                                    ClientOptions);
  friend std::expected<Answer, ApiError> send_request(const ApiClient&, std::string_view,
                                                      std::string_view, const HeaderList&,
                                                      std::optional<std::string_view>,
                                                      const GiveUp&);
  ApiClient(std::string api_base, std::shared_ptr<const HttpPolicy> policy,
            std::shared_ptr<ConnectionPool> pool);

  std::string api_base_;
  std::shared_ptr<const HttpPolicy> policy_;
  std::shared_ptr<ConnectionPool> pool_;  // shared by all copies of this client
};

std::expected<ApiClient, ClientConfigError> new_api_client(std::string_view base,
                                                           ClientOptions options = {});

std::expected<Answer, ApiError> send_request(const ApiClient& client, std::string_view method,
                                             std::string_view path, const HeaderList& headers,
                                             std::optional<std::string_view> body = std::nullopt,
                                             const GiveUp& give_up = {});

std::expected<std::string, ApiError> read_body_limited(Answer& answer, std::size_t limit,
                                                       const GiveUp& give_up = {});

struct ReadAnswer {
  std::uint16_t status = 0;
  HeaderList headers;
  std::string body;
};

std::expected<ReadAnswer, ApiError> send_and_read(const ApiClient& client, std::string_view method,
                                                  std::string_view path, const HeaderList& headers,
                                                  std::optional<std::string_view> body,
                                                  std::size_t limit, const GiveUp& give_up = {});

ApiError error_from_answer(Answer& answer);

std::expected<Health, ApiError> fetch_health(const ApiClient& client);
std::expected<SnapshotFetch, ApiError> fetch_catalog_snapshot(
    const ApiClient& client, const std::optional<std::string>& etag);
std::expected<std::string, ApiError> fetch_media(const ApiClient& client,
                                                 std::string_view reference);

}  // namespace harventa::cloud
