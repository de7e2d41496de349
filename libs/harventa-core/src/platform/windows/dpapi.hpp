#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string_view>
#include <vector>

#include "harventa/core/platform/platform_error.hpp"

namespace harventa::core {

// DPAPI bound to the current Windows user, with `label` as the optional
// entropy: another user or machine, or another label, cannot unprotect it.
// No prompt is ever shown.
std::expected<std::vector<std::uint8_t>, PlatformError> dpapi_protect(
    std::span<const std::uint8_t> data, std::string_view label);
std::expected<std::vector<std::uint8_t>, PlatformError> dpapi_unprotect(
    std::span<const std::uint8_t> data, std::string_view label);

}  // namespace harventa::core
