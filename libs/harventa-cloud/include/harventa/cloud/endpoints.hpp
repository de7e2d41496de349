/*
 * Fixes the request paths and answer size caps shared by the cloud clients. Each path starts with
 * a slash and holds no host, so it has to be joined to a base; the sign-in paths belong to the
 * site, the /v1 ones to the service.
 */
#pragma once

#include <cstddef>
#include <string_view>

namespace harventa::cloud {

// The service base this program talks to (a setting of the build).
std::string_view production_service_base();

inline constexpr std::string_view kHealthPath = "/v1/health";
inline constexpr std::string_view kCatalogSnapshotPath = "/v1/catalog/snapshot";
inline constexpr std::string_view kMediaPathPrefix = "/v1/media/";
inline constexpr std::string_view kDownloadsAuthorizePath = "/v1/downloads/authorize";
// Ends in a slash so that a segment can follow directly. The authorize path also begins with this
// prefix, but a 43-character grant can't equal the 9-character "authorize".
inline constexpr std::string_view kDownloadsPathPrefix = "/v1/downloads/";
inline constexpr std::string_view kMeLibraryPath = "/v1/me/library";
inline constexpr std::string_view kSiteAuthorizePath = "/desktop/authorize";
inline constexpr std::string_view kSiteTokenPath = "/api/desktop/v1/token";
inline constexpr std::string_view kSiteLogoutPath = "/api/desktop/v1/logout";

// Body limits of the answers, in bytes.
inline constexpr std::size_t kHealthLimit = 64 * 1024;
inline constexpr std::size_t kErrorEnvelopeLimit = 64 * 1024;
inline constexpr std::size_t kCatalogSnapshotLimit = 32 * 1024 * 1024;
// Equals kMediaFileLimit, 5,242,880 bytes; keep the two in step.
inline constexpr std::size_t kMediaLimit = 5 * 1024 * 1024;
inline constexpr std::size_t kMeLibraryLimit = 1024 * 1024;
inline constexpr std::size_t kSiteAnswerLimit = 64 * 1024;
inline constexpr std::size_t kDownloadGrantLimit = 64 * 1024;

}  // namespace harventa::cloud
