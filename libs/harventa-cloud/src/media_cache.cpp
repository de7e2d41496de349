/*
 * Serves media named by the SHA-256 of their content, first from a folder on disk and otherwise
 * through the API client. get_media checks the reference, tries the stored file, then downloads
 * and stores what was missing. Stored and downloaded bytes are both hashed against the reference
 * before they are returned.
 */
#include "harventa/cloud/media_cache.hpp"

#include "harventa/core/hash.hpp"
#include "harventa/core/platform/file_io.hpp"

namespace harventa::cloud {
namespace {

constexpr std::size_t kDigestDigits = 64;

// Needs a reference that check_media_reference has accepted, since it takes the first 64
// characters as the digest.
bool matches_reference(std::string_view bytes, std::string_view reference) {
  return core::hex_lower(core::sha256_bytes(bytes)) == reference.substr(0, kDigestDigits);
}

}  // namespace

std::string describe_media_error(const MediaError& error) {
  using Kind = MediaError::Kind;
  switch (error.kind) {
    case Kind::Api:
      return error.api_error ? describe_api_error(*error.api_error) : "no API";
    case Kind::BadReference:
      return "not a media reference";
    case Kind::ContentMismatch:
      return "media content does not match its reference";
    case Kind::LocalFile:
      return "local storage: " + error.io.message();
  }
  return {};
}

MediaCache new_media_cache(const std::filesystem::path& cache_folder,
                           std::optional<ApiClient> client) {
  core::remove_stale_temporary_files(cache_folder / "media");
  return {cache_folder / "media", std::move(client)};
}

std::optional<std::string> check_media_reference(std::string_view text) {
  std::size_t dot = text.find('.');
  // Text without a dot fails here too, because npos is not 64.
  if (dot != kDigestDigits) return std::nullopt;
  if (!core::parse_sha256_hex(text.substr(0, dot))) return std::nullopt;
  std::string_view extension = text.substr(dot + 1);
  if (extension == "webp") return "image/webp";
  if (extension == "png") return "image/png";
  if (extension == "jpg") return "image/jpeg";
  return std::nullopt;
}

std::expected<MediaBytes, MediaError> get_media(const MediaCache& cache,
                                                std::string_view reference) {
  auto content_type = check_media_reference(reference);
  if (!content_type) return std::unexpected(MediaError::bad_reference());
  // The reference is now 64 hex digits and a known extension, with no separator that could lead
  // out of the folder.
  std::filesystem::path file = cache.folder / std::string(reference);

  // A failed read counts as a miss. A file with the wrong content is removed and fetched again; a
  // failed removal is ignored because the later write replaces the file.
  if (auto stored = core::read_file_limited(file, kMediaFileLimit)) {
    if (matches_reference(*stored, reference)) return MediaBytes{std::move(*stored), *content_type};
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
  }

  if (!cache.client) {
    return std::unexpected(MediaError::api(ApiError::network("no API")));
  }
  auto fetched = fetch_media(*cache.client, reference);
  if (!fetched) return std::unexpected(MediaError::api(fetched.error()));
  // Checked before the write, so mismatching bytes never enter the cache.
  if (!matches_reference(*fetched, reference)) {
    return std::unexpected(MediaError::content_mismatch());
  }
  // A failed write fails the call, even though the bytes have arrived.
  if (auto written = core::write_file_replacing(file, *fetched); !written) {
    return std::unexpected(MediaError::local_file(written.error()));
  }
  return MediaBytes{std::move(*fetched), *content_type};
}

}  // namespace harventa::cloud
