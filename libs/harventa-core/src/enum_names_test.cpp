/*
 * Checks the mapping between enumerators and their text names in both directions. A template walks
 * the name table of an enumeration and converts each name to a value and back; the other tests pin
 * single spellings, numbers without an enumerator, and names that must be refused.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string_view>

#include "harventa/core/catalog_enums.hpp"
#include "harventa/core/manifest/manifest_enums.hpp"

namespace harventa::core {
namespace {

// Every name of E reads back to the value that writes it.
template <NamedEnum E>
void expect_round_trip(const char* enumeration) {
  for (const std::string_view name : kEnumNames<E>) {
    const std::optional<E> value = enum_from_name<E>(name);
    // A failed assertion leaves just this helper, so the enumerations after it are still checked.
    ASSERT_TRUE(value.has_value()) << enumeration << " " << name;
    EXPECT_EQ(enum_name(*value), name) << enumeration;
  }
}

TEST(EnumNames, EveryNameReadsBackToTheValueThatWritesIt) {
  expect_round_trip<ProductKind>("ProductKind");
  expect_round_trip<Category>("Category");
  expect_round_trip<Badge>("Badge");
  expect_round_trip<ActionReasonCode>("ActionReasonCode");
  expect_round_trip<UpdaterTarget>("UpdaterTarget");
  expect_round_trip<InstallMethod>("InstallMethod");
}

TEST(EnumNames, ATrailingUnderscoreIsDroppedAndSpelledNamesStandForTheirEnumerators) {
  // new is a C++ keyword, so the enumerator needs the underscore that its name leaves out.
  EXPECT_EQ(enum_name(Badge::new_), "new");
  EXPECT_EQ(enum_from_name<Badge>("new_"), std::nullopt);
  // A C++ identifier cannot hold a dash, so such names are spelled out apart from their
  // enumerators.
  EXPECT_EQ(enum_name(UpdaterTarget::windows_x86_64_nsis), "windows-x86_64-nsis");
  EXPECT_EQ(enum_from_name<UpdaterTarget>("darwin-aarch64-app"), UpdaterTarget::darwin_aarch64_app);
  EXPECT_EQ(enum_from_name<UpdaterTarget>("windows_x86_64"), std::nullopt);
  EXPECT_EQ(enum_name(InstallMethod::approved_installer_adapter), "approved-installer-adapter");
}

TEST(EnumNames, ANumberOutsideTheEnumerationHasNoName) {
  EXPECT_EQ(enum_name(static_cast<Badge>(4)), "");
  // A negative number must be caught as well as one past the end, or a table lookup would read
  // outside its bounds.
  EXPECT_EQ(enum_name(static_cast<Badge>(-1)), "");
  EXPECT_EQ(enum_name(static_cast<ActionReasonCode>(1000)), "");
}

TEST(EnumNames, UnknownOrWronglyCasedNamesAreRejected) {
  EXPECT_EQ(enum_from_name<Os>("Windows"), std::nullopt);
  EXPECT_EQ(enum_from_name<Os>(""), std::nullopt);
  // A word that fits another setting is still refused when this enumeration does not list it.
  EXPECT_EQ(enum_from_name<HostArch>("universal"), std::nullopt);
  EXPECT_EQ(enum_from_name<Badge>("new"), Badge::new_);
}

}  // namespace
}  // namespace harventa::core
