#pragma once

#include <curl/curl.h>

#include <chrono>
#include <functional>
#include <string>

#include "harventa/cloud/api_client.hpp"

namespace harventa::cloud {

struct HttpPolicy {
  std::chrono::milliseconds wait_limit;
  bool allow_http;  // loopback clients only
};

// One request on its own libcurl multi handle, driven by the calling thread.
struct Transfer {
  Transfer() = default;
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;
  ~Transfer();

  // Runs the transfer until `enough()` holds or the transfer ends.
  void drive(const std::function<bool()>& enough);
  std::string failure_text() const;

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

  bool wait_limited = true;
  std::chrono::milliseconds wait_limit{};
  std::chrono::steady_clock::time_point last_progress;
  curl_off_t progress_bytes = 0;
  bool timed_out = false;
};

}  // namespace harventa::cloud
