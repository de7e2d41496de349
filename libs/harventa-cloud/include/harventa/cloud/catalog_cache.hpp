#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "harventa/cloud/snapshot_records.hpp"

namespace harventa::cloud {

inline constexpr std::size_t kCatalogCacheLimit = 32 * 1024 * 1024 + 4 * 1024;

struct CatalogCache {
  std::filesystem::path file;                   // <cache folder>/catalog-snapshot-v1.json
  std::size_t size_limit = kCatalogCacheLimit;  // a larger file is not read
};

struct LoadedCache {
  Snapshot snapshot;
  std::string saved_at;
  std::optional<std::string> etag;
};

CatalogCache new_catalog_cache(const std::filesystem::path& cache_folder);

// The cached snapshot of this service base, or nothing. A file that is read
// but cannot be used (damaged, too large, another format or base) is deleted;
// one that cannot be read is left in place. Temporary files of crashed saves
// in the cache folder are removed first.
std::optional<LoadedCache> load_catalog_cache(const CatalogCache& cache, std::string_view api_base);

std::expected<void, std::error_code> save_catalog_cache(const CatalogCache& cache,
                                                        std::string_view api_base,
                                                        const Snapshot& snapshot,
                                                        const std::optional<std::string>& etag,
                                                        std::string_view saved_at);

}  // namespace harventa::cloud
