#pragma once

#include <optional>
#include <string>
#include <vector>

#include "harventa/core/manifest/release_manifest.hpp"
#include "harventa/core/platform/host.hpp"

namespace harventa::core::test_support {

// A build for `os`/`arch` that needs at least `min_os` ("" for none).
ReleaseArtifact artifact(Os os, Arch arch, const std::string& min_os = "",
                         PackageFormat format = PackageFormat::exe);

ReleaseManifest release(const std::string& product_id, const std::string& version,
                        std::vector<ReleaseArtifact> artifacts, Channel channel = Channel::stable);

HostInfo host(Os os, HostArch arch, const std::string& os_version);

}  // namespace harventa::core::test_support
