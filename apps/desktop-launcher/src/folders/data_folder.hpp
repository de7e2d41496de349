#pragma once

#include <expected>
#include <filesystem>

#include "harventa/core/platform/platform_error.hpp"

namespace harventa::app {

// The application data folder, private to the user (0700: created so, or
// corrected when this user owns it), with its cache folder when that can be
// made (a warning on stderr when not).
std::expected<std::filesystem::path, core::PlatformError> open_data_folder();

// <data folder>/cache: the caches of the catalog, the images and the web view.
std::filesystem::path cache_folder(const std::filesystem::path& data_folder);

}  // namespace harventa::app
