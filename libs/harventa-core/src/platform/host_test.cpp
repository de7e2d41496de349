/*
 * Compares the detected platform with what uname reports on the machine running the test, then
 * checks the name mapping alone with fixed names, so both processors are covered on either one.
 */
#include "harventa/core/platform/host.hpp"

#include <gtest/gtest.h>
#include <sys/utsname.h>

namespace harventa::core {
namespace {

TEST(DetectPlatform, PresentsThisMachineAsWindowsOnItsOwnProcessor) {
  utsname names{};
  ASSERT_EQ(uname(&names), 0);
  const std::string machine = names.machine;
  const auto host = detect_platform();
  ASSERT_TRUE(host.has_value()) << describe_platform_error(host.error());
  EXPECT_EQ(host->os, Os::windows);
  EXPECT_EQ(host->arch, machine == "aarch64" ? HostArch::arm64 : HostArch::x64);
  EXPECT_EQ(host->os_version.text, "10.0.26100");
  // The text has three numbers and the array four, so the missing last part is 0.
  EXPECT_EQ(host->os_version.parts, (std::array<std::uint32_t, 4>{10, 0, 26100, 0}));
}

TEST(DetectPlatform, NamesTheProcessorsItKnows) {
  EXPECT_EQ(host_arch_of_machine("x86_64"), HostArch::x64);
  EXPECT_EQ(host_arch_of_machine("aarch64"), HostArch::arm64);
  // "x86-64" differs from a known name by one character, and the empty name leaves the message
  // ending after "machine ".
  for (const char* machine : {"i686", "armv7l", "riscv64", "x86-64", ""}) {
    const auto arch = host_arch_of_machine(machine);
    ASSERT_FALSE(arch.has_value()) << machine;
    EXPECT_EQ(describe_platform_error(arch.error()),
              std::string("uname failed: unsupported machine ") + machine);
  }
}

}  // namespace
}  // namespace harventa::core
