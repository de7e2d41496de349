/*
 * Declares the typed form of an announcement document and the readers that turn parsed JSON into
 * it, each giving a record or one ManifestIssue. ImageRef comes from the product manifest, so both
 * documents share one image shape.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "harventa/core/catalog_enums.hpp"
#include "harventa/core/catalog_records.hpp"
#include "harventa/core/json.hpp"
#include "harventa/core/manifest/manifest_enums.hpp"
#include "harventa/core/manifest/manifest_issue.hpp"
#include "harventa/core/manifest/product_manifest.hpp"
#include "harventa/core/time.hpp"

namespace harventa::core {

struct AnnouncementManifest {
  std::uint64_t schema_version = 1;
  std::string announcement_id;
  AnnouncementKind kind = AnnouncementKind::news;
  AnnouncementStatus status = AnnouncementStatus::draft;
  AnnouncementLanguage language = AnnouncementLanguage::it;
  AnnouncementAudience audience = AnnouncementAudience::all;
  std::string title;
  std::string body;                       // rich-text source
  std::optional<std::string> product_id;  // required for product owners
  std::optional<AnnouncementLink> link;
  std::optional<ImageRef> image;
  bool featured = false;
  std::uint8_t priority = 0;  // 0 to 100
  UtcTimestamp starts_at;
  // Code that uses the period must cope with an end earlier than the start.
  std::optional<UtcTimestamp> ends_at;  // not compared with starts_at

  bool operator==(const AnnouncementManifest&) const = default;
};

// Takes JSON already parsed: a caller that starts from text reports syntax errors itself, as
// invalid_json. On failure there is no partly filled record.
ManifestResult<AnnouncementManifest> parse_announcement(const Json& document);

// The `link` object of an announcement, at "/link".
ManifestResult<AnnouncementLink> parse_announcement_link(const Json& value);

}  // namespace harventa::core
