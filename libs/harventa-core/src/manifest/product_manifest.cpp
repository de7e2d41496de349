/*
 * Turns a JSON product document into a ProductManifest, or stops at the first broken rule and
 * returns it as an issue with a pointer to the place. parse_product_manifest() settles the version
 * and the set of members first, then reads the members in a fixed order, and last tests the rules
 * that tie one member to another. The helpers return either a value or an issue, and MANIFEST_TRY
 * and MANIFEST_CHECK hand an issue straight back to the caller. The order matters, since media and
 * its icon are dereferenced on the strength of the earlier member check.
 */
#include "harventa/core/manifest/product_manifest.hpp"

#include <array>

#include "field_rules.hpp"
#include "harventa/core/manifest/identifier.hpp"

namespace harventa::core {
namespace {

using namespace manifest_rules;

// A member that is read below but not listed here is refused as unknown. The array size has to
// grow with the list; a size that is too large would leave blank entries at the end.
constexpr std::array<std::string_view, 18> kAllowedKeys = {
    "schema_version", "product_id",  "title",       "kind",
    "category",       "access",      "status",      "publish_at",
    "listed_at",      "summary",     "description", "formats",
    "requirements",   "tags",        "media",       "site_product_slug",
    "site_url",       "bundle_items"};
// publish_at and bundle_items are absent because whether they are needed depends on status and
// kind; check_publication() and check_bundle() decide that.
constexpr std::array<std::string_view, 11> kRequiredKeys = {
    "schema_version", "product_id", "title",       "kind",    "category", "access",
    "status",         "summary",    "description", "formats", "media"};
// Passed as both the allowed and the required keys, so media must have exactly these two members;
// kImageKeys is used the same way.
constexpr std::array<std::string_view, 2> kMediaKeys = {"icon", "gallery"};
constexpr std::array<std::string_view, 2> kImageKeys = {"reference", "alt"};

constexpr std::size_t kMaxTitleChars = 80;
constexpr std::size_t kMaxSummaryChars = 160;
constexpr std::size_t kMaxDescriptionChars = 5000;
constexpr std::size_t kMaxRequirementChars = 120;
constexpr std::size_t kMaxAltChars = 160;
// Tighter than the 64 characters an identifier may have, so is_valid_tag() tests it separately: 33
// letters make a valid identifier but not a valid tag.
constexpr std::size_t kMaxTagBytes = 32;

bool is_valid_tag(const Json& value) {
  // Must come first, as get_ref() throws for a value that is not a string.
  if (!value.is_string()) return false;
  const auto& text = value.get_ref<const std::string&>();
  return text.size() <= kMaxTagBytes && is_valid_identifier(text);
}

ManifestResult<std::vector<PluginFormat>> read_formats(const Json& document) {
  MANIFEST_TRY(items, require_array(document, "", "formats", 1, 4));
  std::vector<PluginFormat> formats;
  for (std::size_t i = 0; i < items.size(); ++i) {
    auto format = enum_value<PluginFormat>(items[i]);
    if (!format) {
      // Points at the element and quotes its JSON form: ["vst3", 3] gives "/formats/1" and
      // "unsupported format 3".
      return std::unexpected(invalid_value(element_pointer("/formats", i),
                                           "unsupported format " + compact_json(items[i])));
    }
    formats.push_back(*format);
  }
  // Runs after the loop, so an unsupported format is reported before a duplicate. A duplicate is
  // reported at the array itself, not at an element.
  MANIFEST_CHECK(ensure_unique(std::span<const PluginFormat>(formats), "/formats"));
  return formats;
}

ManifestResult<std::vector<std::string>> read_requirements(const Json& document) {
  std::vector<std::string> requirements;
  // Only an absent member gives the empty list. A null is present and goes on to require_array(),
  // which refuses it.
  if (!find_member(document, "requirements")) return requirements;
  MANIFEST_TRY(items, require_array(document, "", "requirements", 0, 8));
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!items[i].is_string()) {
      return std::unexpected(
          invalid_value(element_pointer("/requirements", i), "must be a string"));
    }
    const auto& text = items[i].get_ref<const std::string&>();
    if (auto problem = check_rich_text(text, kMaxRequirementChars, false)) {
      return std::unexpected(text_issue(element_pointer("/requirements", i), std::move(*problem)));
    }
    requirements.push_back(text);
  }
  // There is no uniqueness check here, unlike for formats, tags and bundle items; repeated
  // requirements are kept in document order.
  return requirements;
}

ManifestResult<std::vector<std::string>> read_tags(const Json& document) {
  std::vector<std::string> tags;
  if (!find_member(document, "tags")) return tags;
  MANIFEST_TRY(items, require_array(document, "", "tags", 0, 12));
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!is_valid_tag(items[i])) {
      return std::unexpected(invalid_value(
          element_pointer("/tags", i), "tags are 1-32 lowercase letters, digits or inner hyphens"));
    }
    tags.push_back(items[i].get<std::string>());
  }
  MANIFEST_CHECK(ensure_unique(std::span<const std::string>(tags), "/tags"));
  return tags;
}

ManifestResult<std::vector<std::string>> read_bundle_items(const Json& document) {
  std::vector<std::string> bundle_items;
  if (!find_member(document, "bundle_items")) return bundle_items;
  // A present list needs at least two items whatever the kind, so an empty array on a plugin fails
  // here before check_bundle() is reached.
  MANIFEST_TRY(items, require_array(document, "", "bundle_items", 2, 32));
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!items[i].is_string() || !is_valid_identifier(items[i].get_ref<const std::string&>())) {
      return std::unexpected(invalid_value(element_pointer("/bundle_items", i),
                                           "bundle items are product identifiers"));
    }
    bundle_items.push_back(items[i].get<std::string>());
  }
  MANIFEST_CHECK(ensure_unique(std::span<const std::string>(bundle_items), "/bundle_items"));
  return bundle_items;
}

// Copies the viewed text into a string of its own, so the record does not refer to the document.
template <class T>
std::optional<std::string> optional_copy(const std::optional<T>& view) {
  if (!view) return std::nullopt;
  return std::string(*view);
}

// Enforces the rule in both directions: a scheduled product without publish_at has a missing
// field, and any other status with it has an invalid value.
ManifestCheck check_publication(ProductStatus status, bool has_publish_at) {
  if (status == ProductStatus::scheduled && !has_publish_at) {
    return std::unexpected(issue(ManifestIssueCode::missing_field, "/publish_at",
                                 "a scheduled product needs publish_at"));
  }
  if (status != ProductStatus::scheduled && has_publish_at) {
    return std::unexpected(
        invalid_value("/publish_at", "publish_at is allowed only for scheduled products"));
  }
  return {};
}

// The same two-way rule for bundles and bundle_items. It tests presence only; the content has been
// checked by read_bundle_items().
ManifestCheck check_bundle(ProductKind kind, bool has_bundle_items) {
  if (kind == ProductKind::bundle && !has_bundle_items) {
    return std::unexpected(issue(ManifestIssueCode::missing_field, "/bundle_items",
                                 "a bundle lists its products in bundle_items"));
  }
  if (kind != ProductKind::bundle && has_bundle_items) {
    return std::unexpected(
        invalid_value("/bundle_items", "bundle_items is allowed only for bundles"));
  }
  return {};
}

}  // namespace

// pointer is the place of value in the whole document, such as "/media/gallery/1", which lets the
// icon and the gallery images share this code.
ManifestResult<ImageRef> parse_image_ref(const Json& value, std::string_view pointer) {
  MANIFEST_CHECK(require_object(value, pointer, kImageKeys, kImageKeys));
  MANIFEST_TRY(reference, require_reference(value, pointer, "reference"));
  MANIFEST_TRY(alt, require_plain_text(value, pointer, "alt", kMaxAltChars));
  return ImageRef{std::string(reference), std::string(alt)};
}

ManifestResult<ProductMedia> parse_product_media(const Json& value) {
  constexpr std::string_view kPointer = "/media";
  MANIFEST_CHECK(require_object(value, kPointer, kMediaKeys, kMediaKeys));
  // find_member() cannot come back empty here, since require_object() has just made sure that icon
  // exists.
  MANIFEST_TRY(icon, parse_image_ref(*find_member(value, "icon"), "/media/icon"));
  MANIFEST_TRY(items, require_array(value, kPointer, "gallery", 0, 8));
  ProductMedia media{std::move(icon), {}};
  for (std::size_t i = 0; i < items.size(); ++i) {
    MANIFEST_TRY(image, parse_image_ref(items[i], element_pointer("/media/gallery", i)));
    media.gallery.push_back(std::move(image));
  }
  return media;
}

ManifestResult<ProductManifest> parse_product_manifest(const Json& document) {
  // Comes before the member check so that a document of another version is reported as such:
  // version 2 without a title gives the version issue, not the missing title.
  MANIFEST_CHECK(check_schema_version(document));
  // The empty pointer stands for the document root. The unchecked dereference of media further
  // down relies on this call.
  MANIFEST_CHECK(require_object(document, "", kAllowedKeys, kRequiredKeys));
  MANIFEST_TRY(product_id, require_identifier(document, "", "product_id"));
  MANIFEST_TRY(title, require_plain_text(document, "", "title", kMaxTitleChars));
  MANIFEST_TRY(kind, require_enum<ProductKind>(document, "", "kind"));
  MANIFEST_TRY(category, require_enum<Category>(document, "", "category"));
  MANIFEST_TRY(access, require_enum<ProductAccess>(document, "", "access"));
  MANIFEST_TRY(status, require_enum<ProductStatus>(document, "", "status"));
  MANIFEST_TRY(publish_at, optional_timestamp(document, "", "publish_at"));
  MANIFEST_TRY(listed_at, optional_timestamp(document, "", "listed_at"));
  MANIFEST_TRY(summary, require_plain_text(document, "", "summary", kMaxSummaryChars));
  MANIFEST_TRY(description, require_rich_text(document, "", "description", kMaxDescriptionChars));
  MANIFEST_TRY(formats, read_formats(document));
  MANIFEST_TRY(requirements, read_requirements(document));
  MANIFEST_TRY(tags, read_tags(document));
  MANIFEST_TRY(media, parse_product_media(*find_member(document, "media")));
  // Stays empty when the member is absent. The slug and the URL are held as views and copied only
  // when the record is built.
  std::optional<std::string_view> site_product_slug;
  if (find_member(document, "site_product_slug")) {
    MANIFEST_TRY(slug, require_identifier(document, "", "site_product_slug"));
    site_product_slug = slug;
  }
  std::optional<std::string_view> site_url;
  if (find_member(document, "site_url")) {
    MANIFEST_TRY(url, require_allowlisted_url(document, "", "site_url"));
    site_url = url;
  }
  MANIFEST_TRY(bundle_items, read_bundle_items(document));
  // Placed after the single members, so a bad tag is reported before a missing publish_at. It also
  // has to run before publish_at is moved into the record.
  MANIFEST_CHECK(check_publication(status, publish_at.has_value()));
  MANIFEST_CHECK(check_bundle(kind, find_member(document, "bundle_items") != nullptr));

  // Designated initializers must follow the order in which ProductManifest declares its fields.
  // The views are copied into strings here.
  return ProductManifest{
      .schema_version = 1,
      .product_id = std::string(product_id),
      .title = std::string(title),
      .kind = kind,
      .category = category,
      .access = access,
      .status = status,
      .publish_at = std::move(publish_at),
      .listed_at = std::move(listed_at),
      .summary = std::string(summary),
      .description = std::string(description),
      .formats = std::move(formats),
      .requirements = std::move(requirements),
      .tags = std::move(tags),
      .media = std::move(media),
      .site_product_slug = optional_copy(site_product_slug),
      .site_url = optional_copy(site_url),
      .bundle_items = std::move(bundle_items),
  };
}

}  // namespace harventa::core
