/*
 * Turns a JSON announcement into a typed manifest, or into the issue for the first rule it breaks.
 * The schema version and the set of keys are checked first, then the members are read one by one,
 * and a rule that spans two members comes last. A link is read by its own function, which picks
 * the product or the external form by its kind. The order of the steps decides which issue is
 * reported when a document has several faults.
 */
#include "harventa/core/manifest/announcement_manifest.hpp"

#include <array>

#include "field_rules.hpp"

namespace harventa::core {
namespace {

using namespace manifest_rules;

constexpr std::array<std::string_view, 15> kAllowedKeys = {
    "schema_version", "announcement_id", "kind",     "status",     "language",
    "audience",       "title",           "body",     "product_id", "link",
    "image",          "featured",        "priority", "starts_at",  "ends_at"};
// The four allowed keys that are not listed here, product_id, link, image and ends_at, may be
// absent. A new optional key belongs in the allowed list only, and its reading has to cope with
// absence.
constexpr std::array<std::string_view, 11> kRequiredKeys = {
    "schema_version", "announcement_id", "kind",     "status",   "language", "audience", "title",
    "body",           "featured",        "priority", "starts_at"};
constexpr std::array<std::string_view, 3> kLinkKeys = {"kind", "product_id", "url"};
// Only kind is required at this stage, because whether product_id or url must be present depends
// on it.
constexpr std::array<std::string_view, 1> kRequiredLinkKeys = {"kind"};

constexpr std::size_t kMaxTitleChars = 120;
constexpr std::size_t kMaxBodyChars = 4000;
// Has to stay at or below 255, since the priority is narrowed to 8 bits once it has been checked.
constexpr std::uint64_t kMaxPriority = 100;

ManifestResult<AnnouncementLink> read_external_link(const Json& link) {
  if (!find_member(link, "url")) {
    return std::unexpected(
        issue(ManifestIssueCode::missing_field, "/link/url", "an external link needs url"));
  }
  // Presence is settled before any content is looked at: a link with url "x" and a product_id is
  // refused for the product_id, not for the bad url.
  if (find_member(link, "product_id")) {
    return std::unexpected(invalid_value("/link/product_id", "an external link has no product_id"));
  }
  MANIFEST_TRY(url, require_allowlisted_url(link, "/link", "url"));
  return AnnouncementExternalLink{std::string(url)};
}

ManifestResult<AnnouncementLink> read_product_link(const Json& link) {
  if (!find_member(link, "product_id")) {
    return std::unexpected(issue(ManifestIssueCode::missing_field, "/link/product_id",
                                 "a product link needs product_id"));
  }
  if (find_member(link, "url")) {
    return std::unexpected(invalid_value("/link/url", "a product link has no url"));
  }
  MANIFEST_TRY(product_id, require_identifier(link, "/link", "product_id"));
  return AnnouncementProductLink{std::string(product_id)};
}

}  // namespace

ManifestResult<AnnouncementLink> parse_announcement_link(const Json& value) {
  MANIFEST_CHECK(require_object(value, "/link", kLinkKeys, kRequiredLinkKeys));
  MANIFEST_TRY(kind, require_string(value, "/link", "kind"));
  if (kind == "external") return read_external_link(value);
  if (kind == "product") return read_product_link(value);
  // The kind is written as JSON, so a quotation mark inside it appears escaped in the message.
  return std::unexpected(
      invalid_value("/link/kind", "unsupported link kind " + compact_json(Json(kind))));
}

ManifestResult<AnnouncementManifest> parse_announcement(const Json& document) {
  // Comes before the key check, so a wrong version is reported ahead of unknown or missing keys.
  MANIFEST_CHECK(check_schema_version(document));
  MANIFEST_CHECK(require_object(document, "", kAllowedKeys, kRequiredKeys));
  MANIFEST_TRY(announcement_id, require_identifier(document, "", "announcement_id"));
  MANIFEST_TRY(kind, require_enum<AnnouncementKind>(document, "", "kind"));
  MANIFEST_TRY(status, require_enum<AnnouncementStatus>(document, "", "status"));
  MANIFEST_TRY(language, require_enum<AnnouncementLanguage>(document, "", "language"));
  MANIFEST_TRY(audience, require_enum<AnnouncementAudience>(document, "", "audience"));
  MANIFEST_TRY(title, require_plain_text(document, "", "title", kMaxTitleChars));
  MANIFEST_TRY(body, require_rich_text(document, "", "body", kMaxBodyChars));
  std::optional<std::string> product_id;
  if (find_member(document, "product_id")) {
    MANIFEST_TRY(id, require_identifier(document, "", "product_id"));
    product_id = std::string(id);
  }
  std::optional<AnnouncementLink> link;
  if (const Json* value = find_member(document, "link")) {
    MANIFEST_TRY(read, parse_announcement_link(*value));
    link = std::move(read);
  }
  std::optional<ImageRef> image;
  if (const Json* value = find_member(document, "image")) {
    MANIFEST_TRY(read, parse_image_ref(*value, "/image"));
    image = std::move(read);
  }
  MANIFEST_TRY(featured, require_bool(document, "", "featured"));
  MANIFEST_TRY(priority, require_integer(document, "", "priority", 0, kMaxPriority));
  MANIFEST_TRY(starts_at, require_timestamp(document, "", "starts_at"));
  // The end is not compared with the start, so an end that lies earlier is kept as written.
  MANIFEST_TRY(ends_at, optional_timestamp(document, "", "ends_at"));
  // A product link does not stand in for product_id here. Because this comes after every member, a
  // document without product_id and with priority 500 is reported for its priority.
  if (audience == AnnouncementAudience::product_owners && !product_id) {
    return std::unexpected(issue(ManifestIssueCode::missing_field, "/product_id",
                                 "an announcement for product owners needs product_id"));
  }

  return AnnouncementManifest{
      .schema_version = 1,
      .announcement_id = std::string(announcement_id),
      .kind = kind,
      .status = status,
      .language = language,
      .audience = audience,
      .title = std::string(title),
      .body = std::string(body),
      .product_id = std::move(product_id),
      .link = std::move(link),
      .image = std::move(image),
      .featured = featured,
      .priority = static_cast<std::uint8_t>(priority),
      .starts_at = std::move(starts_at),
      .ends_at = std::move(ends_at),
  };
}

}  // namespace harventa::core
