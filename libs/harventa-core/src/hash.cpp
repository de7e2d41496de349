/*
 * Computes SHA-256 digests of byte spans, text and readers, and converts digests to and from
 * lower-case hex. Each computation starts a state, updates it piece by piece and moves it into the
 * finishing call, after which it is spent.
 */
#include "harventa/core/hash.hpp"

#include <vector>

#include "harventa/core/hex.hpp"

namespace harventa::core {

void sha256_update(Sha256& state, std::string_view bytes) {
  sha256_update(state,
                std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::expected<Sha256Digest, std::error_code> sha256_reader(ByteReader& reader) {
  Sha256 state = sha256_new();
  std::vector<std::uint8_t> buffer(kSha256ReadBlockBytes);
  while (true) {
    auto count = reader.read(buffer);
    if (!count) {
      // Retried with the state untouched, so an interruption neither loses nor repeats bytes.
      if (count.error() == std::errc::interrupted) continue;
      return std::unexpected(count.error());
    }
    // A read of zero bytes marks the end; a short read does not, and just its count of bytes is
    // hashed.
    if (*count == 0) return sha256_finish(std::move(state));
    sha256_update(state, std::span(buffer.data(), *count));
  }
}

Sha256Digest sha256_bytes(std::span<const std::uint8_t> bytes) {
  Sha256 state = sha256_new();
  sha256_update(state, bytes);
  return sha256_finish(std::move(state));
}

Sha256Digest sha256_bytes(std::string_view bytes) {
  Sha256 state = sha256_new();
  sha256_update(state, bytes);
  return sha256_finish(std::move(state));
}

std::string hex_lower(const Sha256Digest& digest) {
  return hex_lower(std::span<const std::uint8_t>(digest.bytes));
}

std::optional<Sha256Digest> parse_sha256_hex(std::string_view text) {
  Sha256Digest digest;
  // On failure the digest may be partly filled, so it is dropped.
  if (!parse_hex_lower(text, digest.bytes)) return std::nullopt;
  return digest;
}

}  // namespace harventa::core
