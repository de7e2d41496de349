/*
 * Asks Windows for the machine's processor and version and turns the raw numbers into the core's
 * own types. Each query makes one system call, reports a failure under that call's name and hands
 * the answer to a converter. The converters work on their arguments alone, so they can be tested
 * with numbers no real machine gives.
 */
#include "harventa/core/platform/host.hpp"

#include <windows.h>
#include <winternl.h>

#include <string>

#include "platform/windows/host_values.hpp"
#include "platform/windows/windows_text.hpp"

// Not in the user-mode headers; ntdll exports it.
extern "C" NTSYSAPI NTSTATUS NTAPI RtlGetVersion(PRTL_OSVERSIONINFOW version);

namespace harventa::core {

// Five 32-bit numbers and 128 UTF-16 units: 20 + 256 bytes.
static_assert(sizeof(RTL_OSVERSIONINFOW) == 276);

std::expected<HostArch, PlatformError> host_arch_of_native_machine(std::uint16_t machine) {
  if (machine == IMAGE_FILE_MACHINE_AMD64) return HostArch::x64;
  if (machine == IMAGE_FILE_MACHINE_ARM64) return HostArch::arm64;
  return std::unexpected(
      PlatformError::failed("IsWow64Process2", "unsupported machine 0x" + hex_upper(machine, 4)));
}

std::expected<OsVersion, PlatformError> os_version_of(std::uint32_t major, std::uint32_t minor,
                                                      std::uint32_t build) {
  const std::string text =
      std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(build);
  // The parser also sets the limits: 10, 0 and 26100 give "10.0.26100", while a build of 1000000
  // is refused.
  auto version = parse_dotted_version(text);
  if (!version) {
    return std::unexpected(PlatformError::failed("RtlGetVersion", "unexpected version " + text));
  }
  return std::move(*version);
}

// The machine's own processor, not the process's: an x64 launcher emulated on
// an ARM64 machine answers arm64.
std::expected<HostArch, PlatformError> query_cpu_arch() {
  // The call fills this too, but for a process outside WOW64 it holds "unknown", so it cannot name
  // the processor.
  USHORT process_machine = 0;
  USHORT native_machine = 0;
  if (!IsWow64Process2(GetCurrentProcess(), &process_machine, &native_machine)) {
    return std::unexpected(
        PlatformError::failed("IsWow64Process2", windows_error_text(GetLastError())));
  }
  return host_arch_of_native_machine(native_machine);
}

std::expected<OsVersion, PlatformError> query_os_version() {
  RTL_OSVERSIONINFOW info{};
  // Set before the call, which goes by the size to tell this structure from its longer form.
  info.dwOSVersionInfoSize = sizeof(info);
  const NTSTATUS status = RtlGetVersion(&info);
  if (status != 0) {
    return std::unexpected(PlatformError::failed(
        "RtlGetVersion", "NTSTATUS 0x" + hex_upper(static_cast<std::uint32_t>(status), 8)));
  }
  return os_version_of(info.dwMajorVersion, info.dwMinorVersion, info.dwBuildNumber);
}

}  // namespace harventa::core
