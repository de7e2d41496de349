/*
 * Checks the host queries against the running machine, and the converters and hexadecimal text
 * behind them with fixed numbers. Only the first test depends on the machine: it ties
 * detect_platform to the two separate queries, which must give the same answers.
 */
#include "harventa/core/platform/host.hpp"

#include <gtest/gtest.h>

#include <string>

#include "platform/windows/host_values.hpp"
#include "platform/windows/windows_text.hpp"

namespace harventa::core {
namespace {

TEST(WindowsDetectPlatform, AnswersWindowsOnX64WithAVersionOfThreeNumbers) {
  const auto host = detect_platform();
  ASSERT_TRUE(host.has_value()) << describe_platform_error(host.error());
  EXPECT_EQ(host->os, Os::windows);
  // The native processor is what counts, so this holds on an x64 machine only, not for an x64
  // build emulated on ARM64.
  EXPECT_EQ(host->arch, HostArch::x64);
  EXPECT_EQ(host->os_version.text, std::to_string(host->os_version.parts[0]) + "." +
                                       std::to_string(host->os_version.parts[1]) + "." +
                                       std::to_string(host->os_version.parts[2]));
  EXPECT_GE(host->os_version.parts[0], 6u);
  // Windows gives three numbers; the fourth part is filled with zero.
  EXPECT_EQ(host->os_version.parts[3], 0u);
  EXPECT_EQ(query_os_version(), host->os_version);
  EXPECT_EQ(query_cpu_arch(), HostArch::x64);
}

TEST(WindowsHostValues, MapsTheNativeMachine) {
  struct Case {
    std::uint16_t machine;
    std::expected<HostArch, std::string> answer;
  };
  // The codes in the messages keep four digits, so 0x014C must not shrink to 0x14C.
  for (const Case& c : {Case{0x8664, HostArch::x64}, Case{0xAA64, HostArch::arm64},
                        Case{0x014C, std::unexpected("unsupported machine 0x014C")},
                        Case{0x01C4, std::unexpected("unsupported machine 0x01C4")},
                        Case{0x0000, std::unexpected("unsupported machine 0x0000")}}) {
    const auto arch = host_arch_of_native_machine(c.machine);
    if (c.answer) {
      EXPECT_EQ(arch, *c.answer) << c.machine;
    } else {
      // Stops here on an unexpected success, since error() may be read only when there is no
      // value.
      ASSERT_FALSE(arch.has_value()) << c.machine;
      EXPECT_EQ(arch.error(), PlatformError::failed("IsWow64Process2", c.answer.error()));
    }
  }
}

TEST(WindowsHostValues, ReadsTheVersionNumbersAsADottedVersion) {
  const auto version = os_version_of(10, 0, 26100);
  ASSERT_TRUE(version.has_value());
  EXPECT_EQ(version->text, "10.0.26100");
  EXPECT_EQ(version->parts, (std::array<std::uint32_t, 4>{10, 0, 26100, 0}));
  // One digit more than a build number may have; the refusal must quote the whole text it could
  // not parse.
  const auto too_large = os_version_of(10, 0, 1'000'000);
  ASSERT_FALSE(too_large.has_value());
  EXPECT_EQ(describe_platform_error(too_large.error()),
            "RtlGetVersion failed: unexpected version 10.0.1000000");
}

// The callers put "0x" in front themselves, so the digits must come bare and padded to the asked
// width.
TEST(WindowsText, WritesCodesAsZeroFilledUpperCaseHexadecimal) {
  EXPECT_EQ(hex_upper(0x80070002, 8), "80070002");
  EXPECT_EQ(hex_upper(0xC0000022, 8), "C0000022");
  EXPECT_EQ(hex_upper(0x5, 8), "00000005");
  EXPECT_EQ(hex_upper(0, 8), "00000000");
  EXPECT_EQ(hex_upper(0xAA64, 4), "AA64");
  EXPECT_EQ(hex_upper(0x14C, 4), "014C");
}

}  // namespace
}  // namespace harventa::core
