/*
 * Obtains download grants and fetches the granted file into a partial file that a later call can
 * resume. authorize_download posts a request and reads the grant from the answer;
 * download_with_grant measures the partial file, requests the missing bytes, checks the answer
 * against the grant and writes the body in place. An answer whose range, entity tag or length
 * contradicts the grant empties the partial file, while a lost connection or a stop keeps what was
 * written. Success means that the file has the declared length; its content is not hashed here.
 */
#include "harventa/cloud/download_client.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>

#include "harventa/cloud/api_error.hpp"
#include "harventa/cloud/endpoints.hpp"
#include "harventa/cloud/header_text.hpp"
#include "harventa/core/hash.hpp"
#include "harventa/core/platform/system_error.hpp"
#include "harventa/core/platform/unique_fd.hpp"
#include "harventa/core/time.hpp"

namespace harventa::cloud {
namespace {

// Written bytes are handed to the disk in batches of this size.
constexpr std::uint64_t kWritebackBytes = 256 * 1024;

DownloadError local_file(int error) { return DownloadError::local_file(core::errno_text(error)); }

// Sorts statuses by what the caller can do. 401 and 403 need other credentials; 408, 429 and 5xx
// may pass, so they count as network failures; the rest, such as 302, is an answer with no use
// here. The authorize and file requests give 404 their own meaning before they call this.
DownloadError from_status(std::uint16_t status) {
  if (status == 401 || status == 403) return DownloadError::not_authorized();
  const std::string text = "HTTP " + std::to_string(status);
  if (status == 408 || status == 429 || (status >= 500 && status <= 599)) {
    return DownloadError::network(text);
  }
  return DownloadError::invalid_answer(text);
}

DownloadError from_api_error(const ApiError& error) {
  switch (error.kind) {
    case ApiError::Kind::Network:
      return DownloadError::network(error.text);
    case ApiError::Kind::Http:
      return from_status(error.status);
    case ApiError::Kind::InvalidAnswer:
      return DownloadError::invalid_answer(error.text);
  }
  return DownloadError::invalid_answer(error.text);
}

// Reads one unsigned decimal number up to `stop` and moves past it.
std::optional<std::uint64_t> take_number(std::string_view& text, char stop) {
  // A stop of '\0' means that the number runs to the end of the text. With "100-199/200" and '-',
  // the result is 100 and "199/200" remains.
  const std::size_t end = stop == '\0' ? text.size() : text.find(stop);
  if (end == 0 || end == std::string_view::npos) return std::nullopt;
  std::uint64_t value = 0;
  const auto [ptr, error] = std::from_chars(text.data(), text.data() + end, value);
  // from_chars accepts no sign or space for an unsigned value and reports overflow; the pointer
  // check refuses leftovers such as in "12x". A refused text is not moved.
  if (error != std::errc() || ptr != text.data() + end) return std::nullopt;
  text.remove_prefix(stop == '\0' ? end : end + 1);
  return value;
}

// "bytes <offset>-<size-1>/<size>"
bool is_expected_range(std::string_view header, std::uint64_t offset, std::uint64_t size) {
  std::string_view text = trim_header_space(header);
  if (!text.starts_with("bytes ")) return false;
  text.remove_prefix(6);
  const auto start = take_number(text, '-');
  const auto end = take_number(text, '/');
  const auto total = take_number(text, '\0');
  // With offset 100 and size 200 only "bytes 100-199/200" fits. size is at least 1 here, because
  // download_with_grant sends no request when nothing is missing, so size - 1 cannot wrap.
  return start && end && total && *start == offset && *end == size - 1 && *total == size;
}

// The partial file: opened without truncation, closed on every way out.
class PartialFile {
 public:
  // A missing file is created empty and so starts at length 0. The constructor cannot report a
  // failed open: the caller must check fd() directly afterwards, while errno still holds the
  // reason.
  explicit PartialFile(const std::filesystem::path& path)
      : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {}

  int fd() const { return fd_.get(); }

  std::expected<std::uint64_t, DownloadError> length() const {
    struct stat info {};
    if (::fstat(fd_.get(), &info) != 0) return std::unexpected(local_file(errno));
    return static_cast<std::uint64_t>(info.st_size);
  }

  std::expected<void, DownloadError> set_length(std::uint64_t length) const {
    if (::ftruncate(fd_.get(), static_cast<off_t>(length)) != 0)
      return std::unexpected(local_file(errno));
    return {};
  }

  // pwrite may take fewer bytes than offered, so the loop goes on with the rest: of 1000 bytes at
  // offset 5000, a write of 600 leaves 400 for offset 5600. An interrupted call is repeated
  // unchanged.
  std::expected<void, DownloadError> write_at(std::string_view bytes, std::uint64_t offset) const {
    while (!bytes.empty()) {
      const ssize_t written =
          ::pwrite(fd_.get(), bytes.data(), bytes.size(), static_cast<off_t>(offset));
      if (written < 0 && errno == EINTR) continue;
      if (written < 0) return std::unexpected(local_file(errno));
      bytes.remove_prefix(static_cast<std::size_t>(written));
      offset += static_cast<std::uint64_t>(written);
    }
    return {};
  }

  // Starts writing the range to the disk without waiting, so that the final
  // flush has little left to do.
  void start_writeback(std::uint64_t offset, std::uint64_t length) const {
    ::sync_file_range(fd_.get(), static_cast<off_t>(offset), static_cast<off_t>(length),
                      SYNC_FILE_RANGE_WRITE);
  }

  std::expected<void, DownloadError> flush() const {
    // fdatasync waits for the data and for the metadata needed to read it back, such as the new
    // length, but not for timestamps.
    if (::fdatasync(fd_.get()) != 0) return std::unexpected(local_file(errno));
    return {};
  }

 private:
  core::UniqueFd fd_;
};

// Empties the partial file and reports the answer error.
DownloadError refuse_answer(const PartialFile& file, std::string text) {
  // A failure to empty the file takes precedence, because the rejected bytes would still be there
  // for the next attempt to resume from.
  if (auto emptied = file.set_length(0); !emptied) return emptied.error();
  return DownloadError::invalid_answer(std::move(text));
}

// Where the file request starts: after the bytes already in the partial file,
// or at 0 once a file longer than the grant's was emptied.
std::expected<std::uint64_t, DownloadError> resume_offset(const PartialFile& file,
                                                          std::uint64_t size) {
  auto length = file.length();
  if (!length) return std::unexpected(length.error());
  // For a grant of 200 bytes, a file of 150 resumes at 150, one of 200 gives 200 and needs no
  // request, and one of 250 is emptied and starts at 0.
  if (*length <= size) return *length;
  if (auto emptied = file.set_length(0); !emptied) return std::unexpected(emptied.error());
  return 0;
}

// The offset the answer's body starts at, once its status, range and entity
// tag fit the request.
std::expected<std::uint64_t, DownloadError> check_file_answer(const Answer& answer,
                                                              const PartialFile& file,
                                                              std::uint64_t offset,
                                                              std::uint64_t size,
                                                              const std::string& expected_tag) {
  switch (answer.status()) {
    case 200:
      // A 200 carries the whole file even when a range was requested, for instance because
      // If-Range no longer matched, so the body has to be written from the beginning.
      offset = 0;
      break;
    case 206: {
      const auto range = answer.header("content-range");
      if (!range || !is_expected_range(*range, offset, size)) {
        return std::unexpected(refuse_answer(file, "unexpected range"));
      }
      break;
    }
    case 404:
      // The request path contains the grant, so 404 means that the service no longer accepts it.
      // The partial file is kept and can be resumed with a new grant.
      return std::unexpected(DownloadError::grant_expired());
    default:
      return std::unexpected(from_status(answer.status()));
  }
  // The expected tag is the grant's SHA-256 in quotes. A missing header compares unequal too, so
  // an answer without a tag is refused like one with the wrong tag.
  if (answer.header("etag") != expected_tag) {
    return std::unexpected(refuse_answer(file, "another file"));
  }
  return offset;
}

// Writes each piece of the body at its offset and reports the bytes on disk
// after every piece, and again at every look while the body stalls, so a stop
// (or a bandwidth limit) acts within one piece even when no bytes come.
std::expected<void, DownloadError> receive_body(Answer& answer, const PartialFile& file,
                                                std::uint64_t offset, std::uint64_t size,
                                                const DownloadProgress& progress) {
  // After a 200 this removes the old bytes, since the offset is 0; after a 206 the file already
  // ends at the offset.
  if (auto cut = file.set_length(offset); !cut) return std::unexpected(cut.error());
  if (!progress(offset)) return std::unexpected(DownloadError::stopped());

  // The callback can only say that reading should end, so its reason is kept here. It is checked
  // before the result of read_body, which would otherwise hide the real cause.
  std::optional<DownloadError> failure;
  std::uint64_t written_back = offset;
  auto read = answer.read_body([&](std::string_view piece) {
    // offset never exceeds size, so the subtraction cannot wrap, whereas adding the piece's length
    // to offset might. At offset 150 of 200, a piece of 51 bytes is refused before any of it is
    // written.
    if (piece.size() > size - offset) {
      failure = refuse_answer(file, "longer than declared");
      return false;
    }
    if (auto written = file.write_at(piece, offset); !written) {
      failure = written.error();
      return false;
    }
    offset += piece.size();
    // With pieces of 100 KiB the third one brings the unsent range to 300 KiB, and all of it is
    // handed over at once.
    if (offset - written_back >= kWritebackBytes) {
      file.start_writeback(written_back, offset - written_back);
      written_back = offset;
    }
    // An empty piece writes nothing and moves no offset, but still reaches this call, so progress
    // is asked then as well.
    if (!progress(offset)) {
      failure = DownloadError::stopped();
      return false;
    }
    return true;
  });
  if (failure) return std::unexpected(*failure);
  // A connection that closed early is not an error yet: its bytes are flushed first, so that the
  // next call can resume after them. If the body was already complete, the download succeeds.
  if (!read && !answer.closed_early()) return std::unexpected(from_api_error(read.error()));
  if (auto flushed = file.flush(); !flushed) return std::unexpected(flushed.error());
  // Reached when the body ended before the declared size, whether or not the connection was cut.
  // It counts as a network failure because resuming can supply the rest.
  if (offset != size) {
    return std::unexpected(DownloadError::network("connection closed early"));
  }
  return {};
}

}  // namespace

// What a missing token means is up to the caller: authorize_download goes on without one, while
// the file request for an account grant is refused.
std::optional<std::string> bearer_token(const DownloadClient& client) {
  if (!client.token_source_) return std::nullopt;
  return client.token_source_->current_access_token();
}

std::string describe_download_error(const DownloadError& error) {
  using Kind = DownloadError::Kind;
  switch (error.kind) {
    case Kind::Network:
      return "network: " + error.text;
    case Kind::NotAuthorized:
      return "not authorized";
    case Kind::NotAvailable:
      return "not available";
    case Kind::GrantExpired:
      return "grant no longer valid";
    case Kind::InvalidAnswer:
      return "invalid answer: " + error.text;
    case Kind::LocalFile:
      return "local file: " + error.text;
    case Kind::Stopped:
      return "stopped";
  }
  return {};
}

std::expected<DownloadClient, DownloadError> new_download_client(
    ApiClient client, std::shared_ptr<const DeviceKey> device_key) {
  // A null key is accepted and gives a client whose requests go unsigned. A key of any other kind
  // is refused here, before it can sign anything.
  if (device_key && device_key->kind != DeviceKeyKind::test_download) {
    return std::unexpected(DownloadError::invalid_answer("not a test-download key"));
  }
  return DownloadClient(std::move(client), std::move(device_key));
}

// The client is taken by value, so a caller that passes a copy keeps its own client without the
// source and must use the returned one.
DownloadClient attach_token_source(DownloadClient client, std::shared_ptr<TokenSource> source) {
  client.token_source_ = std::move(source);
  return client;
}

std::expected<HeaderList, DownloadError> signing_headers(const DownloadClient& client,
                                                         std::string_view method,
                                                         std::string_view path,
                                                         std::string_view body) {
  // Without a device key the list is empty and the service is not asked for its environment.
  if (!client.device_key_) return HeaderList{};
  const std::uint64_t seconds = core::now_unix_seconds();
  std::string environment;
  {
    // The environment name goes into the signature and is fetched once, on first need. The lock is
    // held during the fetch so that simultaneous callers wait for one answer instead of each
    // asking. A failure stores nothing, so the next call tries again.
    std::lock_guard lock(client.environment_->lock);
    if (!client.environment_->environment) {
      auto health = fetch_health(client.client_);
      if (!health) return std::unexpected(from_api_error(health.error()));
      client.environment_->environment = std::string(core::enum_name(health->environment));
    }
    environment = *client.environment_->environment;
  }
  // The signature covers the body's digest, so the caller must send exactly the bytes it passed
  // here.
  const std::string digest = core::hex_lower(core::sha256_bytes(body));
  auto headers =
      sign_request(*client.device_key_, environment, method, path, "", digest, "", "", seconds);
  if (!headers) {
    return std::unexpected(DownloadError::local_file(describe_device_key_error(headers.error())));
  }
  return HeaderList(headers->begin(), headers->end());
}

std::expected<DownloadGrant, DownloadError> authorize_download(
    const DownloadClient& client, const DownloadAuthorizeRequest& request, const GiveUp& give_up) {
  const std::string body = write_download_authorize_request(request);
  auto headers = signing_headers(client, "POST", kDownloadsAuthorizePath, body);
  if (!headers) return std::unexpected(headers.error());
  if (auto token = bearer_token(client)) headers->push_back(bearer_header(*token));
  headers->emplace_back(kContentTypeHeader, kJsonType);
  headers->emplace_back(kAcceptHeader, kJsonType);
  bool given_up = false;
  // The callback notes its verdict in given_up, because an abandoned request would otherwise look
  // like a transport error; that is why the flag is checked before the answer. An unset give_up
  // never stops the request.
  auto answer = send_and_read(client.api(), "POST", kDownloadsAuthorizePath, *headers, body,
                              kDownloadGrantLimit, [&] { return given_up = give_up && give_up(); });
  if (given_up) return std::unexpected(DownloadError::stopped());
  if (!answer) return std::unexpected(from_api_error(answer.error()));
  // 201 is the only success. A 200 falls through to from_status and becomes an invalid answer.
  if (answer->status == 201) {
    auto grant = read_download_grant(answer->body);
    if (!grant)
      return std::unexpected(DownloadError::invalid_answer(describe_record_error(grant.error())));
    return std::move(*grant);
  }
  if (answer->status == 404) return std::unexpected(DownloadError::not_available());
  return std::unexpected(from_status(answer->status));
}

namespace {

// The headers of the file request: signed when the grant asks for it, with the
// bearer token for an account grant, and a range tied to the entity when resuming.
std::expected<HeaderList, DownloadError> file_request_headers(const DownloadClient& client,
                                                              const DownloadGrant& grant,
                                                              std::string_view path,
                                                              std::uint64_t offset,
                                                              const std::string& expected_tag) {
  HeaderList headers;
  if (grant.signed_request) {
    auto signed_headers = signing_headers(client, "GET", path, "");
    if (!signed_headers) return std::unexpected(signed_headers.error());
    headers = std::move(*signed_headers);
  }
  if (grant.account) {
    auto token = bearer_token(client);
    // An account grant cannot be used anonymously, so the missing token is reported without
    // sending a request.
    if (!token) return std::unexpected(DownloadError::not_authorized());
    headers.push_back(bearer_header(*token));
  }
  // With 150 bytes present the range is "bytes=150-". If-Range makes the service send that
  // remainder only while the file still has the expected tag, and the whole file otherwise, so
  // pieces of two files are not joined.
  if (offset > 0) {
    headers.emplace_back(kRangeHeader, "bytes=" + std::to_string(offset) + "-");
    headers.emplace_back(kIfRangeHeader, expected_tag);
  }
  return headers;
}

}  // namespace

std::expected<void, DownloadError> download_with_grant(const DownloadClient& client,
                                                       const DownloadGrant& grant,
                                                       const std::filesystem::path& partial,
                                                       const DownloadProgress& progress) {
  const std::uint64_t size = grant.size_bytes;
  const std::string expected_tag = "\"" + grant.sha256 + "\"";
  PartialFile file(partial);
  if (file.fd() < 0) return std::unexpected(local_file(errno));
  auto offset = resume_offset(file, size);
  if (!offset) return std::unexpected(offset.error());
  // Nothing is missing, so no request is sent and progress is not called. A grant of 0 bytes also
  // ends here, with an empty file.
  if (*offset == size) return {};
  // signing_headers returns an empty list when there is no key, so without this check the request
  // would go out unsigned.
  if (grant.signed_request && !client.has_device_key()) {
    return std::unexpected(DownloadError::not_authorized());
  }

  const std::string path = std::string(kDownloadsPathPrefix) + grant.grant;
  auto headers = file_request_headers(client, grant, path, *offset, expected_tag);
  if (!headers) return std::unexpected(headers.error());
  bool stopped = false;
  // While the answer is awaited, progress gets the resumed offset again and again, so the caller
  // can stop before the first byte arrives.
  auto answer = send_request(client.api(), "GET", path, *headers, std::nullopt,
                             [&] { return stopped = !progress(*offset); });
  if (stopped) return std::unexpected(DownloadError::stopped());
  if (!answer) return std::unexpected(from_api_error(answer.error()));
  auto body_start = check_file_answer(*answer, file, *offset, size, expected_tag);
  if (!body_start) return std::unexpected(body_start.error());
  // The start comes from the answer, not from the request: it is 0 when the service sent the whole
  // file despite the range.
  return receive_body(*answer, file, *body_start, size, progress);
}

}  // namespace harventa::cloud
