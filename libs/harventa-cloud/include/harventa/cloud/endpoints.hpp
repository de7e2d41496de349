#pragma once

#include <cstddef>
#include <string_view>

namespace harventa::cloud {

// The service base this program talks to (a setting of the build).
std::string_view production_service_base();

inline constexpr std::string_view health_path = "/v1/health";
inline constexpr std::string_view catalog_snapshot_path = "/v1/catalog/snapshot";
inline constexpr std::string_view media_path_prefix = "/v1/media/";
inline constexpr std::string_view downloads_authorize_path = "/v1/downloads/authorize";
inline constexpr std::string_view downloads_path_prefix = "/v1/downloads/";
inline constexpr std::string_view me_library_path = "/v1/me/library";
inline constexpr std::string_view site_authorize_path = "/desktop/authorize";
inline constexpr std::string_view site_token_path = "/api/desktop/v1/token";
inline constexpr std::string_view site_logout_path = "/api/desktop/v1/logout";

// Body limits of the answers, in bytes.
inline constexpr std::size_t health_limit = 64 * 1024;
inline constexpr std::size_t error_envelope_limit = 64 * 1024;
inline constexpr std::size_t catalog_snapshot_limit = 32 * 1024 * 1024;
inline constexpr std::size_t media_limit = 5 * 1024 * 1024;
inline constexpr std::size_t me_library_limit = 1024 * 1024;
inline constexpr std::size_t site_answer_limit = 64 * 1024;
inline constexpr std::size_t download_grant_limit = 64 * 1024;

}  // namespace harventa::cloud
