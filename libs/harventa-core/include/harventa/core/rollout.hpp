#pragma once

#include <cstdint>
#include <string_view>

namespace harventa::core {

// The fixed bucket, 0 to 99, of one installation (`unit`) for one release.
std::uint32_t rollout_bucket(std::string_view unit, std::string_view product_id,
                             std::string_view version_text);

}  // namespace harventa::core
