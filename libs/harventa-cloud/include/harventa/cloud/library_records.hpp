#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "harventa/cloud/account_records.hpp"
#include "harventa/cloud/record_error.hpp"
#include "harventa/core/catalog_enums.hpp"

namespace harventa::cloud {

HARVENTA_NAMED_ENUM(LibraryItemState, active, refunded, revoked);
HARVENTA_NAMED_ENUM(LibraryItemSource, purchase, free_claim, coupon, pass, other);

struct MeLibraryItem {
  std::string product_id;
  std::string site_product_slug;
  LibraryItemState state = LibraryItemState::active;
  LibraryItemSource source = LibraryItemSource::purchase;
  std::optional<std::string> granted_at;
  bool held = false;
};

// The owned library of the signed-in account.
struct MeLibrary {
  std::uint64_t schema_version = 1;
  Account account;
  std::vector<MeLibraryItem> items;
  std::string checked_at;
};

struct DownloadAuthorizeRequest {
  std::string product_id;
  std::string version;
  core::Os os = core::Os::windows;
  core::Arch arch = core::Arch::x64;
};

// A short-lived permission to fetch one build's file.
struct DownloadGrant {
  std::uint64_t schema_version = 1;
  std::string grant;
  std::string expires_at;
  std::uint32_t max_requests = 0;
  bool signed_request = false;  // the `signed` key
  bool account = false;
  std::string file_name;
  std::uint64_t size_bytes = 0;
  std::string sha256;
};

std::expected<MeLibrary, RecordError> read_me_library(std::string_view body);
std::string write_download_authorize_request(const DownloadAuthorizeRequest& request);
std::expected<DownloadGrant, RecordError> read_download_grant(std::string_view body);

// The grant's text: 43 base64url characters, safe as a path segment.
bool is_download_grant_text(std::string_view text);
// 1 to 255 characters, no control character, "/", "\" or DEL.
bool is_valid_file_name(std::string_view text);

}  // namespace harventa::cloud
