/*
 * Builds manifest records with fixed, plausible values, so that a test names only the fields it
 * cares about. Times and versions are parsed from text, and value() throws on text the parser
 * rejects, so a mistyped literal stops the test instead of producing a half-filled record.
 */
#include "testing/catalog_builders.hpp"

namespace harventa::backend::test_support {

core::UtcTimestamp instant(std::string_view text) { return core::parse_rfc3339_utc(text).value(); }

core::HostInfo host(core::Os os, core::HostArch arch, std::string_view os_version) {
  return {.os_version = core::parse_dotted_version(os_version).value(), .os = os, .arch = arch};
}

core::HostInfo windows_x64() { return host(core::Os::windows, core::HostArch::x64, "10.0.26100"); }

core::ProductManifest product(std::string product_id, std::string title) {
  core::ProductManifest built;
  // An empty title is derived from the id: product("eq") is called "Title of eq".
  built.title = title.empty() ? "Title of " + product_id : std::move(title);
  built.kind = core::ProductKind::plugin;
  built.category = core::Category::reverb;
  built.access = core::ProductAccess::paid;
  built.status = core::ProductStatus::published;
  built.listed_at = instant("2026-01-01T00:00:00Z");
  built.summary = "Summary of " + product_id;
  built.description = "Description.";
  built.formats = {core::PluginFormat::vst3};
  built.media.icon = {.reference = "media/" + product_id + "/icon.png", .alt = "Icon"};
  // Moved last, since the title, the summary and the icon reference above still read the id.
  built.product_id = std::move(product_id);
  return built;
}

core::ReleaseArtifact artifact(core::Os os, core::Arch arch, std::string_view min_os) {
  core::ReleaseArtifact built;
  built.os = os;
  built.arch = arch;
  built.format = core::PackageFormat::zip;
  built.size_bytes = 1'000'000;
  built.download_reference = "downloads/build.zip";
  // Without a `min_os` the field keeps its default, as an empty string is not handed to the
  // parser.
  if (!min_os.empty()) built.min_os = core::parse_dotted_version(min_os).value();
  return built;
}

core::ReleaseManifest release(std::string product_id, std::string_view version,
                              std::vector<core::ReleaseArtifact> artifacts) {
  core::ReleaseManifest built;
  built.product_id = std::move(product_id);
  built.version = core::parse_strict_semver(version).value();
  // The channel follows the version: "1.2.0-beta.1" has a pre-release part and goes to beta,
  // "1.2.0" goes to stable.
  built.channel = built.version.pre.empty() ? core::Channel::stable : core::Channel::beta;
  // Kept as text, unlike a product's listed_at; DemoLauncher::get_home parses it when it picks the
  // news.
  built.published_at = "2026-10-01T00:00:00Z";
  built.artifacts = artifacts.empty() ? std::vector{artifact(core::Os::windows, core::Arch::x64)}
                                      : std::move(artifacts);
  return built;
}

core::AnnouncementManifest announcement(std::string announcement_id, std::string_view starts_at,
                                        std::uint8_t priority) {
  core::AnnouncementManifest built;
  built.announcement_id = std::move(announcement_id);
  built.status = core::AnnouncementStatus::published;
  built.language = core::AnnouncementLanguage::it;
  built.audience = core::AnnouncementAudience::all;
  built.title = "Title";
  built.body = "Body.";
  built.priority = priority;
  built.starts_at = instant(starts_at);
  return built;
}

}  // namespace harventa::backend::test_support
