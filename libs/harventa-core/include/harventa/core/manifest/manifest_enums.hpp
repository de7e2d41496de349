#pragma once

#include <array>
#include <string_view>

#include "harventa/core/enum_names.hpp"

// Value vocabularies that only the manifests carry. Each is read and written
// as the name of its enumerator, or the name spelled beside it.
namespace harventa::core {

HARVENTA_NAMED_ENUM(ProductAccess, paid, free);

HARVENTA_NAMED_ENUM(ProductStatus, draft, scheduled, published, hidden, archived);

// The package form of a download.
HARVENTA_NAMED_ENUM(PackageFormat, zip, exe, msi, pkg, dmg);

// The only way of installing a package that the client implements.
HARVENTA_SPELLED_ENUM(InstallMethod, ("approved-installer-adapter"), approved_installer_adapter);

HARVENTA_NAMED_ENUM(AnnouncementStatus, draft, published, withdrawn);

HARVENTA_NAMED_ENUM(AnnouncementLanguage, it, en);

HARVENTA_NAMED_ENUM(AnnouncementAudience, all, product_owners, beta_channel);

// Platform keys of a launcher update, in the order their entries are read.
HARVENTA_SPELLED_ENUM(UpdaterTarget,
                      ("windows-x86_64", "windows-x86_64-nsis", "windows-x86_64-msi",
                       "darwin-aarch64", "darwin-aarch64-app", "darwin-x86_64"),
                      windows_x86_64, windows_x86_64_nsis, windows_x86_64_msi, darwin_aarch64,
                      darwin_aarch64_app, darwin_x86_64);

}  // namespace harventa::core
