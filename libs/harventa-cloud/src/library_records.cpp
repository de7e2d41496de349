/*
 * Turns the JSON answers for a library and a download grant into records, and writes the body of
 * an authorize request. Each reader opens the object through wire::Fields with the keys it
 * accepts, then checks values as it copies them. A failed check reaches the caller as a
 * RecordError, so no partly filled record gets out.
 */
#include "harventa/cloud/library_records.hpp"

#include "harventa/cloud/form_encoding.hpp"
#include "harventa/core/hash.hpp"
#include "harventa/core/manifest/identifier.hpp"
#include "record_fields.hpp"
#include "service_fields.hpp"

namespace harventa::cloud {
namespace {

void require_schema_version(const wire::Fields& f) {
  wire::require(f.number("schema_version") == 1, "schema_version");
}

MeLibraryItem read_item(const core::Json& value) {
  wire::Fields f(value, "library item",
                 {"product_id", "site_product_slug", "state", "source", "granted_at", "held"});
  MeLibraryItem item;
  item.product_id = f.text("product_id");
  wire::require(core::is_valid_identifier(item.product_id), "product_id");
  item.site_product_slug = f.text("site_product_slug");
  // A bad slug is reported under the name product_id as well, and the tests rely on that text.
  wire::require(core::is_valid_identifier(item.site_product_slug), "product_id");
  item.state = f.choice<LibraryItemState>("state");
  item.source = f.choice<LibraryItemSource>("source");
  // The first read only asks whether there is a value: absent or null leaves granted_at empty,
  // while text that is present must pass as a timestamp.
  if (f.optional_text("granted_at")) item.granted_at = read_timestamp(f, "granted_at");
  item.held = f.flag("held");
  return item;
}

}  // namespace

bool is_download_grant_text(std::string_view text) {
  // 43 is the unpadded base64url length of 32 bytes: 256 bits at 6 per character, rounded up.
  return text.size() == 43 && is_base64url_text(text);
}

// Counts UTF-8 characters and rejects the forbidden ones; the JSON reader
// has already guaranteed valid UTF-8.
bool is_valid_file_name(std::string_view text) {
  std::size_t count = 0;
  for (unsigned char c : text) {
    // Continuation bytes (10xxxxxx) are skipped, so "é", stored as C3 A9, counts once and 255 of
    // them pass although they take 510 bytes.
    if ((c & 0xC0) != 0x80) ++count;
    // The loop variable is unsigned so that bytes from 0x80 up do not compare as negative and fall
    // under 0x20.
    if (c < 0x20 || c == '/' || c == '\\' || c == 0x7F) return false;
  }
  return count >= 1 && count <= 255;
}

std::expected<MeLibrary, RecordError> read_me_library(std::string_view body) {
  return wire::read_document(body, [](const core::Json& value) {
    wire::Fields f(value, "library", {"schema_version", "account", "items", "checked_at"});
    MeLibrary library;
    require_schema_version(f);
    library.account = read_account_fields(f.object("account"));
    // One refused item refuses the whole library.
    for (const core::Json& item : f.array("items")) library.items.push_back(read_item(item));
    library.checked_at = read_timestamp(f, "checked_at");
    return library;
  });
}

std::string write_download_authorize_request(const DownloadAuthorizeRequest& request) {
  core::Json out = core::Json::object();
  out["product_id"] = request.product_id;
  out["version"] = request.version;
  out["os"] = core::enum_name(request.os);
  out["arch"] = core::enum_name(request.arch);
  return core::write_json(out);
}

std::expected<DownloadGrant, RecordError> read_download_grant(std::string_view body) {
  return wire::read_document(body, [](const core::Json& value) {
    wire::Fields f(value, "download grant",
                   {"schema_version", "grant", "expires_at", "max_requests", "signed", "account",
                    "file_name", "size_bytes", "sha256"});
    DownloadGrant grant;
    require_schema_version(f);
    grant.grant = f.text("grant");
    wire::require(is_download_grant_text(grant.grant), "download grant");
    grant.expires_at = read_timestamp(f, "expires_at");
    // The upper bound makes the narrowing cast lossless: 4294967296 is refused instead of wrapping
    // to 0.
    grant.max_requests = static_cast<std::uint32_t>(f.number("max_requests", UINT32_MAX));
    grant.signed_request = f.flag("signed");
    // Absent or null counts as false here, while "signed" has to be present.
    grant.account = f.optional_flag("account").value_or(false);
    grant.file_name = f.text("file_name");
    wire::require(is_valid_file_name(grant.file_name), "file name");
    grant.size_bytes = f.number("size_bytes");
    wire::require(grant.size_bytes > 0, "size_bytes");
    grant.sha256 = f.text("sha256");
    // The digest is parsed only as a check; the record keeps the text.
    wire::require(core::parse_sha256_hex(grant.sha256).has_value(), "sha256");
    return grant;
  });
}

}  // namespace harventa::cloud
