#pragma once

#include <array>
#include <string_view>

#include "harventa/core/enum_names.hpp"

// Value vocabularies that only the manifests carry. Each is read and written
// as the exact name listed in its EnumNames specialisation.
namespace harventa::core {

enum class ProductAccess { paid, free };
template <>
struct EnumNames<ProductAccess> {
  static constexpr std::array<std::string_view, 2> names{"paid", "free"};
};

enum class ProductStatus { draft, scheduled, published, hidden, archived };
template <>
struct EnumNames<ProductStatus> {
  static constexpr std::array<std::string_view, 5> names{"draft", "scheduled", "published",
                                                         "hidden", "archived"};
};

// The package form of a download.
enum class PackageFormat { zip, exe, msi, pkg, dmg };
template <>
struct EnumNames<PackageFormat> {
  static constexpr std::array<std::string_view, 5> names{"zip", "exe", "msi", "pkg", "dmg"};
};

// The only way of installing a package that the client implements.
enum class InstallMethod { approved_installer_adapter };
template <>
struct EnumNames<InstallMethod> {
  static constexpr std::array<std::string_view, 1> names{"approved-installer-adapter"};
};

enum class AnnouncementStatus { draft, published, withdrawn };
template <>
struct EnumNames<AnnouncementStatus> {
  static constexpr std::array<std::string_view, 3> names{"draft", "published", "withdrawn"};
};

enum class AnnouncementLanguage { it, en };
template <>
struct EnumNames<AnnouncementLanguage> {
  static constexpr std::array<std::string_view, 2> names{"it", "en"};
};

enum class AnnouncementAudience { all, product_owners, beta_channel };
template <>
struct EnumNames<AnnouncementAudience> {
  static constexpr std::array<std::string_view, 3> names{"all", "product_owners", "beta_channel"};
};

// Platform keys of a launcher update, in the order their entries are read.
enum class UpdaterTarget {
  windows_x86_64,
  windows_x86_64_nsis,
  windows_x86_64_msi,
  darwin_aarch64,
  darwin_aarch64_app,
  darwin_x86_64,
};
template <>
struct EnumNames<UpdaterTarget> {
  static constexpr std::array<std::string_view, 6> names{
      "windows-x86_64", "windows-x86_64-nsis", "windows-x86_64-msi",
      "darwin-aarch64", "darwin-aarch64-app",  "darwin-x86_64"};
};

}  // namespace harventa::core
