#include "harventa/core/rollout.hpp"

#include "harventa/core/hash.hpp"

namespace harventa::core {

std::uint32_t rollout_bucket(std::string_view unit, std::string_view product_id,
                             std::string_view version_text) {
  Sha256 state = sha256_new();
  for (std::string_view part : {unit, product_id, version_text}) {
    sha256_update(state, part);
    sha256_update(state, std::string_view("\0", 1));
  }
  const Sha256Digest digest = sha256_finish(std::move(state));
  // The first two bytes, as the first four hex digits read as a number.
  // Taking them modulo 100 leans slightly towards the low buckets; the
  // assignment of installations to releases depends on exactly this.
  return (std::uint32_t{digest.bytes[0]} * 256 + digest.bytes[1]) % 100;
}

}  // namespace harventa::core
