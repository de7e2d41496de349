/*
 * Keeps the last catalogue snapshot in one JSON file, bound to the API base it came from. Saving
 * wraps the snapshot with a format number, the base, the time and the tag; loading hands the last
 * three back only if format and base match. A file that was read but cannot be used is deleted, so
 * the next load starts clean.
 */
#include "harventa/cloud/catalog_cache.hpp"

#include "harventa/core/platform/file_io.hpp"

namespace harventa::cloud {
namespace {

constexpr std::uint32_t kCacheFormat = 1;

}  // namespace

CatalogCache new_catalog_cache(const std::filesystem::path& cache_folder) {
  return {cache_folder / "catalog-snapshot-v1.json"};
}

std::optional<LoadedCache> load_catalog_cache(const CatalogCache& cache,
                                              std::string_view api_base) {
  core::remove_stale_temporary_files(cache.file.parent_path());
  auto bytes = core::read_file_limited(cache.file, cache.size_limit);
  // A file that cannot be read now (missing, busy descriptors, I/O) is left alone.
  if (!bytes && bytes.error() != std::errc::file_too_large) return std::nullopt;
  if (bytes) {
    auto file = read_cache_file(*bytes);
    // The base is compared as exact text, so a trailing slash alone makes the file unusable.
    if (file && file->format == kCacheFormat && file->api_base == api_base) {
      return LoadedCache{std::move(file->snapshot), std::move(file->saved_at),
                         std::move(file->etag)};
    }
  }
  // Reached for a file that is too large, malformed, or of another format or base.
  std::error_code ignored;
  std::filesystem::remove(cache.file, ignored);
  return std::nullopt;
}

std::expected<void, std::error_code> save_catalog_cache(const CatalogCache& cache,
                                                        std::string_view api_base,
                                                        const Snapshot& snapshot,
                                                        const std::optional<std::string>& etag,
                                                        std::string_view saved_at) {
  std::string bytes = write_cache_file(
      {kCacheFormat, std::string(api_base), std::string(saved_at), etag, snapshot});
  return core::write_file_replacing(cache.file, bytes);
}

}  // namespace harventa::cloud
