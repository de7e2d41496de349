/*
 * Describes the host from two sources: the processor comes from the running kernel through uname,
 * while the version is parsed from the constant kPresentedOsVersion and does not depend on the
 * machine.
 */
#include "harventa/core/platform/host.hpp"

#include <sys/utsname.h>

#include <cerrno>
#include <string>

#include "harventa/core/platform/system_error.hpp"

namespace harventa::core {

// Names must match exactly; another spelling such as "x86-64" is an error that quotes the name.
std::expected<HostArch, PlatformError> host_arch_of_machine(std::string_view machine) {
  if (machine == "x86_64") return HostArch::x64;
  if (machine == "aarch64") return HostArch::arm64;
  return std::unexpected(
      PlatformError::failed("uname", "unsupported machine " + std::string(machine)));
}

std::expected<HostArch, PlatformError> query_cpu_arch() {
  utsname names{};
  if (uname(&names) != 0) {
    return std::unexpected(PlatformError::failed("uname", errno_text(errno)));
  }
  return host_arch_of_machine(names.machine);
}

std::expected<OsVersion, PlatformError> query_os_version() {
  auto version = parse_dotted_version(kPresentedOsVersion);
  if (!version) {
    return std::unexpected(PlatformError::failed(
        "os version", "unexpected version " + std::string(kPresentedOsVersion)));
  }
  return std::move(*version);
}

}  // namespace harventa::core
