#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>

namespace harventa::core {

// Why the system random source gave no bytes.
struct RandomError {
  std::string source;  // the call that failed: "getrandom", "ProcessPrng"
  std::string detail;  // the system's text for the cause, when it gave one

  friend bool operator==(const RandomError&, const RandomError&) = default;
};

// "<source>: <detail>", or "<source> failed" without a detail.
std::string describe_random_error(const RandomError& error);

// Fills `out` from the system random source.
std::expected<void, RandomError> fill_random(std::span<std::uint8_t> out);

// 16 random bytes as 32 lower-case hexadecimal characters, in the order drawn.
std::expected<std::string, RandomError> random_id_16();

}  // namespace harventa::core
