#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <string>

#include "harventa/core/random.hpp"

namespace harventa::core {

inline constexpr const char* kInstallationIdFileName = "installation-id";

using RandomIdSource = std::function<std::expected<std::string, RandomError>()>;

// The identifier kept in `installation-id` in the data folder. A stored one
// (32 hexadecimal digits of either case, white space around it allowed) is
// returned as read; otherwise a new one is made from `random_id` and stored.
// When the random source fails, the all-zero identifier serves this run only
// and is never stored. Never fails.
std::string load_or_create_installation_id(const std::filesystem::path& data_folder,
                                           const RandomIdSource& random_id);

// The same with the system random source.
std::string load_or_create_installation_id(const std::filesystem::path& data_folder);

}  // namespace harventa::core
