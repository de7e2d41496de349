#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harventa/core/catalog_enums.hpp"
#include "harventa/core/manifest/manifest_enums.hpp"

namespace harventa::core {
namespace {

template <NamedEnum E>
std::vector<std::string> all_names() {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < kEnumNames<E>.size(); ++i) {
    const auto value = static_cast<E>(i);
    EXPECT_EQ(enum_from_name<E>(enum_name(value)), value);
    out.emplace_back(enum_name(value));
  }
  return out;
}

using Names = std::vector<std::string>;

TEST(EnumNames, VocabulariesInDeclarationOrderAndRoundTrip) {
  EXPECT_EQ(all_names<ProductKind>(), (Names{"plugin", "standalone", "bundle"}));
  EXPECT_EQ(all_names<Category>(),
            (Names{"dynamics", "eq", "reverb", "delay", "modulation", "pitch", "mastering",
                   "instrument", "sampler", "utility", "restoration"}));
  EXPECT_EQ(all_names<Badge>(), (Names{"new", "beta", "free", "archived"}));
  EXPECT_EQ(all_names<ProductState>().back(), "unavailable");
  EXPECT_EQ(all_names<PrimaryAction>().size(), 19u);
  EXPECT_EQ(all_names<PrimaryAction>().back(), "account_unavailable");
  EXPECT_EQ(all_names<ActionReasonCode>()[14], "os_too_old");
  EXPECT_EQ(all_names<ActionReasonCode>().back(), "installing");
  EXPECT_EQ(enum_name(Arch::universal), "universal");
  EXPECT_EQ(all_names<UpdaterTarget>(),
            (Names{"windows-x86_64", "windows-x86_64-nsis", "windows-x86_64-msi", "darwin-aarch64",
                   "darwin-aarch64-app", "darwin-x86_64"}));
  EXPECT_EQ(all_names<InstallMethod>(), (Names{"approved-installer-adapter"}));
}

TEST(EnumNames, ANumberOutsideTheEnumerationHasNoName) {
  EXPECT_EQ(enum_name(static_cast<Badge>(4)), "");
  EXPECT_EQ(enum_name(static_cast<Badge>(-1)), "");
  EXPECT_EQ(enum_name(static_cast<ActionReasonCode>(1000)), "");
}

TEST(EnumNames, UnknownOrWronglyCasedNamesAreRejected) {
  EXPECT_EQ(enum_from_name<Os>("Windows"), std::nullopt);
  EXPECT_EQ(enum_from_name<Os>(""), std::nullopt);
  EXPECT_EQ(enum_from_name<HostArch>("universal"), std::nullopt);
  EXPECT_EQ(enum_from_name<Badge>("new"), Badge::new_);
}

}  // namespace
}  // namespace harventa::core
