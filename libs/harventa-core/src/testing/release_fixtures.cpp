/*
 * Builds artifacts, release manifests and host descriptions for tests directly from C++ values.
 * Version texts go through the library's own parsers, and value() throws on a text they refuse, so
 * a mistyped version stops the test. Sizes, references and publication times are fixed, since
 * callers have no parameter for them.
 */
#include "testing/release_fixtures.hpp"

namespace harventa::core::test_support {

ReleaseArtifact artifact(Os os, Arch arch, const std::string& min_os, PackageFormat format) {
  ReleaseArtifact built;
  built.os = os;
  built.arch = arch;
  built.format = format;
  built.size_bytes = 1'048'576;
  built.download_reference = "downloads/build.bin";
  // Empty text means no minimum, so it must not reach the parser, which refuses it.
  if (!min_os.empty()) built.min_os = parse_dotted_version(min_os).value();
  return built;
}

ReleaseManifest release(const std::string& product_id, const std::string& version,
                        std::vector<ReleaseArtifact> artifacts, Channel channel) {
  ReleaseManifest built;
  built.schema_version = 1;
  built.product_id = product_id;
  built.version = parse_strict_semver(version).value();
  built.channel = channel;
  built.published_at = "2026-10-01T00:00:00Z";
  built.artifacts = std::move(artifacts);
  return built;
}

HostInfo host(Os os, HostArch arch, const std::string& os_version) {
  HostInfo built;
  built.os = os;
  built.arch = arch;
  built.os_version = parse_dotted_version(os_version).value();
  return built;
}

}  // namespace harventa::core::test_support
