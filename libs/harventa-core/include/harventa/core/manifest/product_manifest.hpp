/*
 * Declares the typed form of a product document and the readers that fill it from parsed JSON. The
 * nested readers work at a JSON pointer, so that an issue inside an image names its place in the
 * whole document.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "harventa/core/catalog_enums.hpp"
#include "harventa/core/json.hpp"
#include "harventa/core/manifest/manifest_enums.hpp"
#include "harventa/core/manifest/manifest_issue.hpp"
#include "harventa/core/time.hpp"

namespace harventa::core {

struct ImageRef {
  std::string reference;  // relative '/'-separated reference
  std::string alt;

  bool operator==(const ImageRef&) const = default;
};

struct ProductMedia {
  ImageRef icon;
  // Indexes count from 0: element_pointer("/media/gallery", 2) gives "/media/gallery/2", the third
  // image.
  std::vector<ImageRef> gallery;

  bool operator==(const ProductMedia&) const = default;
};

// The struct does not enforce the ties between its fields; code that fills one by hand must keep
// them.
struct ProductManifest {
  std::uint64_t schema_version = 1;
  std::string product_id;
  std::string title;
  ProductKind kind = ProductKind::plugin;
  Category category = Category::dynamics;
  ProductAccess access = ProductAccess::paid;
  ProductStatus status = ProductStatus::draft;
  std::optional<UtcTimestamp> publish_at;  // exactly when scheduled
  std::optional<UtcTimestamp> listed_at;
  std::string summary;
  std::string description;  // rich-text source
  // Whether vst3 is listed here decides DownloadRequest::has_vst3, and so how an installation is
  // confirmed.
  std::vector<PluginFormat> formats;
  std::vector<std::string> requirements;
  std::vector<std::string> tags;
  ProductMedia media;
  std::optional<std::string> site_product_slug;
  std::optional<std::string> site_url;
  std::vector<std::string> bundle_items;  // exactly for bundles

  bool operator==(const ProductManifest&) const = default;
};

ManifestResult<ProductManifest> parse_product_manifest(const Json& document);

// An image reference object at `pointer`.
ManifestResult<ImageRef> parse_image_ref(const Json& value, std::string_view pointer);

// The `media` object of a product document, at "/media".
ManifestResult<ProductMedia> parse_product_media(const Json& value);

}  // namespace harventa::core
