#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace harventa::cloud {

struct DeviceKeyError {
  enum class Kind { Read, NotADeviceKey, KeyMismatch, NoRandomness, Store };
  Kind kind;
  std::string text;  // all but KeyMismatch

  static DeviceKeyError read(std::string text) { return {Kind::Read, std::move(text)}; }
  static DeviceKeyError not_a_device_key(std::string text) {
    return {Kind::NotADeviceKey, std::move(text)};
  }
  static DeviceKeyError key_mismatch() { return {Kind::KeyMismatch, {}}; }
  static DeviceKeyError no_randomness(std::string text) {
    return {Kind::NoRandomness, std::move(text)};
  }
  static DeviceKeyError store(std::string text) { return {Kind::Store, std::move(text)}; }

  friend bool operator==(const DeviceKeyError&, const DeviceKeyError&) = default;
};

std::string describe_device_key_error(const DeviceKeyError& error);

using P256Signature = std::array<std::uint8_t, 64>;  // r then s, big-endian

// A P-256 private key held in memory; signs deterministically (RFC 6979).
class P256PrivateKey {
 public:
  // The 32-byte big-endian private scalar; refused when outside 1..n-1.
  static std::expected<P256PrivateKey, DeviceKeyError> from_scalar(
      std::span<const std::uint8_t> scalar);

  // ECDSA with SHA-256 of the message.
  P256Signature sign(std::span<const std::uint8_t> message) const;
  // The uncompressed public point (65 bytes), for checks.
  std::vector<std::uint8_t> public_point() const;

 private:
  struct Impl;
  explicit P256PrivateKey(std::shared_ptr<const Impl> impl) : impl_(std::move(impl)) {}
  std::shared_ptr<const Impl> impl_;
};

// A key kept elsewhere (a key store) that signs on our behalf.
class ExternalSigner {
 public:
  virtual ~ExternalSigner() = default;
  virtual std::expected<P256Signature, DeviceKeyError> sign(
      std::span<const std::uint8_t> message) = 0;
};

enum class DeviceKeyKind { admin, test_download };

struct DeviceKey {
  std::string device_id;
  DeviceKeyKind kind = DeviceKeyKind::test_download;
  std::variant<P256PrivateKey, std::shared_ptr<ExternalSigner>> signer;
};

std::string_view scheme_tag(DeviceKeyKind kind);

using SignedHeaders = std::vector<std::pair<std::string, std::string>>;

// The eleven lines that a signature covers.
std::string canonical_request_text(const DeviceKey& key, std::string_view environment,
                                   std::string_view timestamp, std::string_view nonce,
                                   std::string_view method, std::string_view path,
                                   std::string_view query, std::string_view body_digest,
                                   std::string_view extra_one, std::string_view extra_two);

std::expected<std::string, DeviceKeyError> ecdsa_sign_base64(const DeviceKey& key,
                                                             std::string_view canonical);

// The five x-harventa-* headers, in order.
std::expected<SignedHeaders, DeviceKeyError> sign_request(
    const DeviceKey& key, std::string_view environment, std::string_view method,
    std::string_view path, std::string_view query, std::string_view body_digest,
    std::string_view extra_one, std::string_view extra_two, std::uint64_t unix_seconds);

}  // namespace harventa::cloud
