#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "harventa/core/manifest/announcement_manifest.hpp"
#include "harventa/core/manifest/product_manifest.hpp"
#include "harventa/core/manifest/release_manifest.hpp"
#include "harventa/core/platform/host.hpp"
#include "harventa/core/time.hpp"

// Catalog records for tests, built directly; each field can be changed after.
namespace harventa::backend::test_support {

core::UtcTimestamp instant(std::string_view text);
core::HostInfo host(core::Os os, core::HostArch arch, std::string_view os_version);
core::HostInfo windows_x64();

// A published paid plug-in with an icon under "media/<id>/".
core::ProductManifest product(std::string product_id, std::string title = "");

core::ReleaseArtifact artifact(core::Os os, core::Arch arch, std::string_view min_os = "");

// A release published "2026-10-01T00:00:00Z", beta when the version has a
// pre-release part, with one Windows x64 build unless `artifacts` are given.
core::ReleaseManifest release(std::string product_id, std::string_view version,
                              std::vector<core::ReleaseArtifact> artifacts = {});

// A published Italian announcement for everyone, without link or image.
core::AnnouncementManifest announcement(std::string announcement_id, std::string_view starts_at,
                                        std::uint8_t priority = 0);

}  // namespace harventa::backend::test_support
