#include "http_transfer.hpp"

#include <sys/socket.h>

#include <algorithm>
#include <charconv>

#include "harventa/cloud/header_text.hpp"
#include "harventa/core/platform/descriptors.hpp"

namespace harventa::cloud {
namespace {

constexpr std::size_t kLargeBody = 1024 * 1024;
constexpr std::size_t kLargeBodyBytesPerSecond = 256 * 1024;
constexpr long kLargeBodyGraceSeconds = 60;
constexpr long kConnectTimeoutMs = 4000;
constexpr int kPollIntervalMs = 100;
constexpr std::size_t kMaxIdleMultis = 8;
// A body is handed over in pieces of at most this size, as much as one read gives.
constexpr std::size_t kPieceBytes = 256 * 1024;

bool is_visible_text(std::string_view value) {
  return std::ranges::all_of(value, [](char c) { return (c >= 0x20 && c <= 0x7e) || c == '\t'; });
}

size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  std::string_view line(data, size * count);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (line.starts_with("HTTP/")) {
    std::size_t space = line.find(' ');
    unsigned status = 0;
    if (space != std::string_view::npos) {
      std::from_chars(line.data() + space + 1, line.data() + line.size(), status);
    }
    transfer.status = static_cast<std::uint16_t>(status);
    transfer.headers.clear();
    transfer.etag.reset();
    transfer.etag_seen = false;
  } else if (line.empty()) {
    if (transfer.status >= 200) transfer.head_complete = true;
  } else if (std::size_t colon = line.find(':'); colon != std::string_view::npos) {
    std::string_view name = line.substr(0, colon);
    std::string_view value = trim_header_space(line.substr(colon + 1));
    bool visible = is_visible_text(value);
    if (visible) transfer.headers.emplace_back(name, value);
    if (!transfer.etag_seen && equals_ignoring_case(name, "etag")) {
      transfer.etag_seen = true;
      if (visible) transfer.etag = std::string(value);
    }
  }
  return size * count;
}

// libcurl hands over one read in chunks of at most 16 KiB; they are gathered
// into one piece for the sink. Bytes are held back (paused) until the body is
// wanted, and while the piece is full.
size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const std::size_t bytes = size * count;
  if (transfer.sink == nullptr ||
      (!transfer.piece.empty() && transfer.piece.size() + bytes > kPieceBytes)) {
    transfer.paused = true;
    return CURL_WRITEFUNC_PAUSE;
  }
  transfer.piece.append(data, bytes);
  return bytes;
}

// Every connection is opened close-on-exec: a program started meanwhile (the
// web view's process, an installer) holds none of them open.
curl_socket_t open_socket(void*, curlsocktype, curl_sockaddr* address) {
  const int fd = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
  return fd < 0 ? CURL_SOCKET_BAD : fd;
}

// The wait limit: any progress restarts the clock, silence beyond it aborts.
int on_progress(void* user, curl_off_t, curl_off_t received, curl_off_t, curl_off_t sent) {
  auto& transfer = *static_cast<Transfer*>(user);
  auto now = std::chrono::steady_clock::now();
  if (received + sent != transfer.progress_bytes) {
    transfer.progress_bytes = received + sent;
    transfer.last_progress = now;
    return 0;
  }
  if (transfer.wait_limited && now - transfer.last_progress > transfer.wait_limit) {
    transfer.timed_out = true;
    return 1;
  }
  return 0;
}

}  // namespace

ConnectionPool::~ConnectionPool() {
  for (CURLM* multi : idle_) curl_multi_cleanup(multi);
}

CURLM* ConnectionPool::borrow() {
  {
    std::lock_guard lock(mutex_);
    if (!idle_.empty()) {
      CURLM* multi = idle_.back();
      idle_.pop_back();
      return multi;
    }
  }
  // A multi handle opens a socket pair of its own, without close-on-exec.
  const std::vector<int> before = core::open_descriptors();
  CURLM* multi = curl_multi_init();
  core::close_on_exec_since(before);
  return multi;
}

void ConnectionPool::give_back(CURLM* multi) {
  {
    std::lock_guard lock(mutex_);
    if (idle_.size() < kMaxIdleMultis) {
      idle_.push_back(multi);
      return;
    }
  }
  curl_multi_cleanup(multi);
}

// Removing an unfinished transfer makes libcurl close its connection; a
// finished one leaves its connection in the multi handle for the next request.
Transfer::~Transfer() {
  if (multi != nullptr && easy != nullptr) curl_multi_remove_handle(multi, easy);
  if (easy != nullptr) curl_easy_cleanup(easy);
  if (multi != nullptr) pool->give_back(multi);
  curl_slist_free_all(header_list);
}

void Transfer::drive(const std::function<bool()>& enough) {
  while (!finished && !sink_stopped && !enough()) {
    int running = 0;
    if (head_complete) {
      curl_multi_perform(multi, &running);
    } else {
      // Until the answer comes, libcurl may open descriptors of its own
      // without close-on-exec: the socket pair of a name lookup.
      const std::vector<int> before = core::open_descriptors();
      curl_multi_perform(multi, &running);
      core::close_on_exec_since(before);
    }
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
      if (message->msg == CURLMSG_DONE) {
        finished = true;
        result = message->data.result;
      }
    }
    hand_over_piece();
    if (finished || sink_stopped || enough()) break;
    curl_multi_poll(multi, nullptr, 0, kPollIntervalMs, nullptr);
  }
}

void Transfer::hand_over_piece() {
  if (sink != nullptr && !sink_stopped && piece.empty()) {
    // Nothing arrived since the last look: the sink may still stop a stalled body.
    sink_stopped = !(*sink)({});
    return;
  }
  while (sink != nullptr && !sink_stopped && !piece.empty()) {
    std::swap(piece, handed);
    piece.clear();
    if (!(*sink)(handed)) {
      sink_stopped = true;
      return;
    }
    if (paused) {
      // libcurl hands over what it held back at once, into the emptied piece.
      paused = false;
      curl_easy_pause(easy, CURLPAUSE_CONT);
    }
  }
}

std::string Transfer::failure_text() const {
  if (timed_out) {
    return "timed out: nothing received for " + std::to_string(wait_limit.count()) + " ms";
  }
  if (error_buffer[0] != '\0') return error_buffer;
  return curl_easy_strerror(result);
}

namespace {

// The settings every request of the client gets: no proxy, no redirects,
// HTTP/1.1, verified TLS, no decoding, and the wait limit.
void apply_policy(Transfer& transfer, const HttpPolicy& policy) {
  CURL* easy = transfer.easy;
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer.error_buffer);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, open_socket);
  curl_easy_setopt(easy, CURLOPT_USERAGENT, "harventa-desktop/0.0.1");
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(easy, CURLOPT_PROXY, "");
  curl_easy_setopt(easy, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, policy.allow_http ? "http,https" : "https");
  curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(easy, CURLOPT_HTTP_CONTENT_DECODING, 0L);
  curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, static_cast<long>(kPieceBytes));
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, on_progress);
  curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &transfer);
  transfer.wait_limit = policy.wait_limit;
}

// Sets the method and the body. Anything but a GET goes out on a connection of
// its own: libcurl sends a request again when a reused connection closes
// before answering, and a token refresh sent twice spends its refresh token.
void apply_method_and_body(Transfer& transfer, std::string_view method,
                           std::optional<std::string_view> body) {
  CURL* easy = transfer.easy;
  if (method == "GET" && !body) {
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    return;
  }
  curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
  if (body) {
    transfer.request_body = *body;
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(transfer.request_body.size()));
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, transfer.request_body.data());
    if (body->size() > kLargeBody) {
      transfer.wait_limited = false;
      const long seconds = static_cast<long>((body->size() + kLargeBodyBytesPerSecond - 1) /
                                             kLargeBodyBytesPerSecond) +
                           kLargeBodyGraceSeconds;
      curl_easy_setopt(easy, CURLOPT_TIMEOUT, seconds);
    }
  }
  const std::string method_text(method);
  curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method_text.c_str());
}

// The caller's headers in their order, and none that libcurl would add by itself.
void apply_headers(Transfer& transfer, const HeaderList& headers) {
  bool has_accept = false;
  for (const auto& [name, value] : headers) {
    const std::string line = value.empty() ? name + ";" : name + ": " + value;
    transfer.header_list = curl_slist_append(transfer.header_list, line.c_str());
    has_accept = has_accept || equals_ignoring_case(name, kAcceptHeader);
  }
  if (!has_accept) transfer.header_list = curl_slist_append(transfer.header_list, "Accept:");
  // Sent as given, without waiting for "100 Continue".
  transfer.header_list = curl_slist_append(transfer.header_list, "Expect:");
  curl_easy_setopt(transfer.easy, CURLOPT_HTTPHEADER, transfer.header_list);
}

}  // namespace

std::expected<std::unique_ptr<Transfer>, ApiError> send_transfer(
    std::shared_ptr<ConnectionPool> pool, const HttpPolicy& policy, const std::string& url,
    std::string_view method, const HeaderList& headers, std::optional<std::string_view> body,
    const std::function<bool()>& give_up) {
  auto transfer = std::make_unique<Transfer>();
  transfer->pool = std::move(pool);
  transfer->multi = transfer->pool->borrow();
  transfer->easy = curl_easy_init();
  if (transfer->multi == nullptr || transfer->easy == nullptr) {
    return std::unexpected(ApiError::network("cannot start a request"));
  }
  curl_easy_setopt(transfer->easy, CURLOPT_URL, url.c_str());
  apply_policy(*transfer, policy);
  apply_method_and_body(*transfer, method, body);
  apply_headers(*transfer, headers);

  transfer->last_progress = std::chrono::steady_clock::now();
  curl_multi_add_handle(transfer->multi, transfer->easy);
  Transfer& running = *transfer;
  bool given_up = false;
  running.drive([&] {
    given_up = !running.head_complete && give_up && give_up();
    return running.head_complete || given_up;
  });
  if (given_up) return std::unexpected(ApiError::network(std::string(kGivenUp)));
  if (!running.head_complete) {
    if (running.result == CURLE_OK) running.result = CURLE_RECV_ERROR;
    return std::unexpected(ApiError::network(running.failure_text()));
  }
  return transfer;
}

std::optional<std::uint64_t> Transfer::content_length() const {
  curl_off_t length = -1;
  curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  if (length < 0) return std::nullopt;
  return static_cast<std::uint64_t>(length);
}

std::expected<void, ApiError> Transfer::read_body(
    const std::function<bool(std::string_view)>& body_sink) {
  sink = &body_sink;
  last_progress = std::chrono::steady_clock::now();
  if (paused) {
    paused = false;
    curl_easy_pause(easy, CURLPAUSE_CONT);
  }
  drive([] { return false; });
  sink = nullptr;
  if (sink_stopped || result == CURLE_OK) return {};
  return std::unexpected(ApiError::network(failure_text()));
}

}  // namespace harventa::cloud
