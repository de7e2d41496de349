#pragma once

#include <expected>
#include <filesystem>

#include "harventa/core/platform/platform_error.hpp"

namespace harventa::core {

// $HOME, else the home folder of the password database; the error names `operation`.
std::expected<std::filesystem::path, PlatformError> home_folder(const char* operation);

}  // namespace harventa::core
