#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "harventa/cloud/api_client.hpp"

namespace harventa::cloud {

struct MediaBytes {
  std::string bytes;
  std::string content_type;
};

struct MediaError {
  enum class Kind { Api, BadReference, ContentMismatch, LocalFile };
  Kind kind;
  std::optional<ApiError> api_error;  // Api
  std::error_code io;                 // LocalFile

  static MediaError api(ApiError error) { return {Kind::Api, std::move(error), {}}; }
  static MediaError bad_reference() { return {Kind::BadReference, {}, {}}; }
  static MediaError content_mismatch() { return {Kind::ContentMismatch, {}, {}}; }
  static MediaError local_file(std::error_code io) { return {Kind::LocalFile, {}, io}; }

  friend bool operator==(const MediaError&, const MediaError&) = default;
};

std::string describe_media_error(const MediaError& error);

// Content-addressed images: a reference is the SHA-256 of the file in 64
// lower-case hexadecimal digits, ".", and "webp", "png" or "jpg".
struct MediaCache {
  std::filesystem::path folder;  // <cache folder>/media
  std::optional<ApiClient> client;
};

inline constexpr std::size_t kMediaFileLimit = 5 * 1024 * 1024;

// Removes the temporary files of crashed writes from the media folder.
MediaCache new_media_cache(const std::filesystem::path& cache_folder,
                           std::optional<ApiClient> client);

// The content type the reference names, or nothing when it is no reference.
std::optional<std::string> check_media_reference(std::string_view text);

// From the folder when the stored file still hashes to its name, otherwise
// fetched, checked and stored. Safe to call from several threads at once.
std::expected<MediaBytes, MediaError> get_media(const MediaCache& cache,
                                                std::string_view reference);

}  // namespace harventa::cloud
