/*
 * Signs service requests with a P-256 device key. sign_request draws a nonce, formats the time,
 * joins these with the request's parts into one canonical text and has that text signed, either by
 * the key in memory or by an external signer. The result is a list of five headers carrying the
 * device id, time, nonce, body digest and signature. A failure to get randomness or a signature
 * ends the call with an error, so no partial header list is returned.
 */
#include "harventa/cloud/request_signing.hpp"

#include <botan/auto_rng.h>
#include <botan/bigint.h>
#include <botan/ec_group.h>
#include <botan/ecdsa.h>
#include <botan/pubkey.h>

#include "harventa/cloud/form_encoding.hpp"
#include "harventa/core/random.hpp"

namespace harventa::cloud {

struct P256PrivateKey::Impl {
  std::unique_ptr<Botan::ECDSA_PrivateKey> key;
};

namespace {

// The group is built on the first call and shared afterwards; C++ makes this initialization run
// once even when threads race for it.
const Botan::EC_Group& p256() {
  static const Botan::EC_Group group("secp256r1");
  return group;
}

}  // namespace

std::string describe_device_key_error(const DeviceKeyError& error) {
  using Kind = DeviceKeyError::Kind;
  switch (error.kind) {
    case Kind::Read:
      return "cannot read the device key: " + error.text;
    case Kind::NotADeviceKey:
      return "not a HARVENTA device key: " + error.text;
    case Kind::KeyMismatch:
      return "the public key of the file does not match its private key";
    case Kind::NoRandomness:
      return "no randomness for the nonce: " + error.text;
    case Kind::Store:
      return "device key store: " + error.text;
  }
  return {};
}

std::expected<P256PrivateKey, DeviceKeyError> P256PrivateKey::from_scalar(
    std::span<const std::uint8_t> scalar) {
  const Botan::BigInt x(scalar.data(), scalar.size());
  // A valid scalar lies between 1 and the group order minus 1, in exactly 32 bytes; a shorter span
  // is refused even if its value would fit. Zero must not reach the constructor below, because
  // Botan takes it as a request to generate a new key.
  if (scalar.size() != 32 || x == 0 || x >= p256().get_order()) {
    return std::unexpected(DeviceKeyError::not_a_device_key("not a P-256 private key"));
  }
  Botan::AutoSeeded_RNG rng;
  auto impl = std::make_shared<Impl>();
  impl->key = std::make_unique<Botan::ECDSA_PrivateKey>(rng, p256(), x);
  return P256PrivateKey(std::move(impl));
}

P256Signature P256PrivateKey::sign(std::span<const std::uint8_t> message) const {
  // Botan derives the ECDSA nonce by RFC 6979; the generator is only asked
  // for blinding, so the signature depends on the key and message alone.
  Botan::AutoSeeded_RNG rng;
  // The signer hashes the message itself, so callers pass the message and not its digest.
  // IEEE_1363 gives r and s at a fixed 32 bytes each, which fits the fixed-size signature; DER
  // would vary in length.
  Botan::PK_Signer signer(*impl_->key, rng, "EMSA1(SHA-256)", Botan::IEEE_1363);
  const std::vector<std::uint8_t> raw = signer.sign_message(message.data(), message.size(), rng);
  P256Signature signature{};
  std::copy_n(raw.begin(), signature.size(), signature.begin());
  return signature;
}

// Uncompressed form is the byte 0x04 followed by x and y, 65 bytes for this curve.
std::vector<std::uint8_t> P256PrivateKey::public_point() const {
  return impl_->key->public_point().encode(Botan::PointGFp::UNCOMPRESSED);
}

// The tag opens the signed text, so the same request signed for the two kinds of key yields
// different texts.
std::string_view scheme_tag(DeviceKeyKind kind) {
  return kind == DeviceKeyKind::admin ? "HARVENTA-ADMIN-V1" : "HARVENTA-TESTDL-V1";
}

std::string canonical_request_text(const DeviceKey& key, std::string_view environment,
                                   std::string_view timestamp, std::string_view nonce,
                                   std::string_view method, std::string_view path,
                                   std::string_view query, std::string_view body_digest,
                                   std::string_view extra_one, std::string_view extra_two) {
  // The order is part of what is signed. An empty value still takes its line, so the eleven values
  // are always joined by ten newlines and none follows the last.
  const std::array<std::string_view, 11> lines = {
      scheme_tag(key.kind), environment, key.device_id, timestamp, nonce, method, path, query,
      body_digest,          extra_one,   extra_two};
  std::string text(lines[0]);
  for (std::size_t i = 1; i < lines.size(); ++i) {
    text += '\n';
    text += lines[i];
  }
  return text;
}

std::expected<std::string, DeviceKeyError> ecdsa_sign_base64(const DeviceKey& key,
                                                             std::string_view canonical) {
  const std::span<const std::uint8_t> message(
      reinterpret_cast<const std::uint8_t*>(canonical.data()), canonical.size());
  P256Signature signature{};
  // The signer is either a key held in memory, whose signing returns no error value, or an
  // external one, whose error is passed on unchanged.
  if (const auto* in_memory = std::get_if<P256PrivateKey>(&key.signer)) {
    signature = in_memory->sign(message);
  } else {
    auto external = std::get<std::shared_ptr<ExternalSigner>>(key.signer)->sign(message);
    if (!external) return std::unexpected(external.error());
    signature = *external;
  }
  return base64url(signature.data(), signature.size());
}

std::expected<SignedHeaders, DeviceKeyError> sign_request(
    const DeviceKey& key, std::string_view environment, std::string_view method,
    std::string_view path, std::string_view query, std::string_view body_digest,
    std::string_view extra_one, std::string_view extra_two, std::uint64_t unix_seconds) {
  // 18 bytes are a multiple of three, so they encode to exactly 24 base64url characters.
  std::array<std::uint8_t, 18> nonce_bytes{};
  if (auto filled = core::fill_random(nonce_bytes); !filled) {
    return std::unexpected(
        DeviceKeyError::no_randomness(core::describe_random_error(filled.error())));
  }
  const std::string nonce = base64url(nonce_bytes.data(), nonce_bytes.size());
  const std::string timestamp = std::to_string(unix_seconds);
  // The nonce, timestamp and digest signed here are the same strings sent in the headers below; if
  // they differed, the signature would not match a text rebuilt from the headers.
  const std::string canonical = canonical_request_text(
      key, environment, timestamp, nonce, method, path, query, body_digest, extra_one, extra_two);
  auto signature = ecdsa_sign_base64(key, canonical);
  if (!signature) return std::unexpected(signature.error());
  return SignedHeaders{
      {"x-harventa-device", key.device_id},
      {"x-harventa-timestamp", timestamp},
      {"x-harventa-nonce", nonce},
      {"x-harventa-content-sha256", std::string(body_digest)},
      {"x-harventa-signature", std::move(*signature)},
  };
}

}  // namespace harventa::cloud
