#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>

namespace harventa::core {

// Fills `out` from the system random source; the error is the source's description.
std::expected<void, std::string> fill_random(std::span<std::uint8_t> out);

// 16 random bytes as 32 lower-case hexadecimal characters, in the order drawn.
std::expected<std::string, std::string> random_id_16();

}  // namespace harventa::core
