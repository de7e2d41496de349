#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "harventa/cloud/record_error.hpp"
#include "harventa/cloud/service_records.hpp"
#include "harventa/core/json.hpp"

namespace harventa::cloud {

// The manifests stay untyped here; the catalog check reads them one by one.
// They are immutable once read, so copies of a snapshot share them.
using UntypedValue = std::shared_ptr<const core::Json>;

struct ReleaseEntry {
  UntypedValue manifest;
  std::uint8_t rollout_percent = 100;  // 5, 25 or 100
};

struct Snapshot {
  ServiceEnvironment environment{};
  std::uint64_t revision = 1;
  std::string generated_at;  // as received
  std::vector<UntypedValue> products;
  std::vector<ReleaseEntry> releases;
  std::vector<UntypedValue> announcements;
};

struct CacheFile {
  std::uint32_t format = 1;
  std::string api_base;
  std::string saved_at;
  std::optional<std::string> etag;
  Snapshot snapshot;
};

std::expected<Snapshot, RecordError> read_snapshot(std::string_view bytes);
std::expected<CacheFile, RecordError> read_cache_file(std::string_view bytes);
// Compact JSON, keys in declared order, an absent tag as null.
std::string write_cache_file(const CacheFile& file);

}  // namespace harventa::cloud
