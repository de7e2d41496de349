#pragma once

#include <curl/curl.h>

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "harventa/cloud/api_error.hpp"
#include "harventa/cloud/header_text.hpp"

namespace harventa::cloud {

struct HttpPolicy {
  std::chrono::milliseconds wait_limit;
  bool allow_http;  // loopback clients only
  std::size_t snapshot_limit;
};

// The idle multi handles of one client. Each keeps the connections of its
// past requests open, so the next request borrowing it reuses them; a
// borrowed handle serves one request on one thread at a time.
class ConnectionPool {
 public:
  ConnectionPool() = default;
  ConnectionPool(const ConnectionPool&) = delete;
  ConnectionPool& operator=(const ConnectionPool&) = delete;
  ~ConnectionPool();

  CURLM* borrow();  // null when libcurl cannot make one
  void give_back(CURLM* multi);

 private:
  std::mutex mutex_;
  std::vector<CURLM*> idle_;
};

// One request on a multi handle borrowed from its client's pool, driven by
// the calling thread.
struct Transfer {
  Transfer() = default;
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;
  ~Transfer();

  // Runs the transfer until `enough()` holds, the sink stops it or it ends.
  void drive(const std::function<bool()>& enough);
  // Hands the gathered piece to the sink and lets libcurl go on; with
  // nothing gathered, hands it an empty piece.
  void hand_over_piece();
  std::string failure_text() const;
  // The declared content length, when the answer gave one.
  std::optional<std::uint64_t> content_length() const;
  // Hands each piece of the body to `body_sink` until the end or until it
  // stops the transfer; a failure is `Network`.
  std::expected<void, ApiError> read_body(const std::function<bool(std::string_view)>& body_sink);

  std::shared_ptr<ConnectionPool> pool;
  CURLM* multi = nullptr;
  CURL* easy = nullptr;
  curl_slist* header_list = nullptr;
  std::string request_body;
  char error_buffer[CURL_ERROR_SIZE] = {};

  std::uint16_t status = 0;
  HeaderList headers;
  std::optional<std::string> etag;
  bool etag_seen = false;
  bool head_complete = false;
  bool finished = false;
  CURLcode result = CURLE_OK;

  const std::function<bool(std::string_view)>* sink = nullptr;  // null: body not wanted yet
  bool sink_stopped = false;
  bool paused = false;  // libcurl holds back body bytes until the transfer is resumed
  std::string piece;    // body bytes of the current read, not yet handed to the sink
  std::string handed;   // storage of the piece last handed over, reused

  bool wait_limited = true;
  std::chrono::milliseconds wait_limit{};
  std::chrono::steady_clock::time_point last_progress;
  curl_off_t progress_bytes = 0;
  bool timed_out = false;
};

// What a request given up by its caller fails with.
inline constexpr std::string_view kGivenUp = "request given up";

// Sends the request on a multi handle borrowed from `pool` and drives it until
// the answer's head has arrived, or until `give_up` (when set) says so.
std::expected<std::unique_ptr<Transfer>, ApiError> send_transfer(
    std::shared_ptr<ConnectionPool> pool, const HttpPolicy& policy, const std::string& url,
    std::string_view method, const HeaderList& headers, std::optional<std::string_view> body,
    const std::function<bool()>& give_up);

}  // namespace harventa::cloud
