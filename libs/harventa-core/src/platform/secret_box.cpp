/*
 * Encrypts and authenticates bytes with AES-256-GCM, packs the result into one blob, and reverses
 * that. Sealing writes the parts in order; opening checks length and format, decrypts, and hands
 * out the plaintext only once the tag has matched. The associated data goes into the tag but not
 * into the blob, so the opener must supply the same bytes. The caller must not repeat a nonce
 * under the same key.
 */
#include "platform/secret_box.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <memory>

namespace harventa::core {
namespace {

struct CipherContextDeleter {
  void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter>;

// OpenSSL takes int lengths; feed large inputs in pieces.
constexpr std::size_t kChunkBytes = 1 << 30;

// Both run in the direction the context was set up for.
bool add_associated_data(EVP_CIPHER_CTX* context, std::string_view data) {
  int written = 0;
  // A null output pointer makes OpenSSL take the bytes as associated data, authenticated but not
  // encrypted. This has to come before any plaintext or ciphertext.
  return EVP_CipherUpdate(context, nullptr, &written,
                          reinterpret_cast<const unsigned char*>(data.data()),
                          static_cast<int>(data.size())) == 1;
}

bool run_cipher(EVP_CIPHER_CTX* context, std::span<const std::uint8_t> in, std::uint8_t* out) {
  // An input of 2.5 GiB goes through as 1, 1 and 0.5 GiB; an empty one makes no call.
  for (std::size_t done = 0; done < in.size();) {
    const std::size_t piece = std::min(kChunkBytes, in.size() - done);
    int written = 0;
    const int ok =
        EVP_CipherUpdate(context, out + done, &written, in.data() + done, static_cast<int>(piece));
    // GCM gives out as many bytes as it takes in, so one offset serves both input and output; any
    // other count is a failure.
    if (ok != 1 || written != static_cast<int>(piece)) return false;
    done += piece;
  }
  return true;
}

}  // namespace

std::expected<std::vector<std::uint8_t>, PlatformError> seal_secret_box(
    const ProtectionKey& key, const SecretBoxNonce& nonce, std::string_view associated_data,
    std::span<const std::uint8_t> plaintext) {
  CipherContext context(EVP_CIPHER_CTX_new());
  if (!context) return std::unexpected(PlatformError::failed("protect", "cipher context"));
  // No nonce length is set because GCM's default, 12 bytes, is the size used here.
  if (EVP_EncryptInit_ex2(context.get(), EVP_aes_256_gcm(), key.data(), nonce.data(), nullptr) !=
          1 ||
      !add_associated_data(context.get(), associated_data)) {
    return std::unexpected(PlatformError::failed("protect", "cipher set-up"));
  }
  std::vector<std::uint8_t> blob(kSecretBoxOverhead + plaintext.size());
  blob[0] = kSecretBoxFormat;
  std::copy(nonce.begin(), nonce.end(), blob.begin() + 1);
  // With 5 bytes of plaintext, the ciphertext starts at offset 13 and the tag at 18, ending the
  // 34-byte blob.
  std::uint8_t* ciphertext = blob.data() + 1 + kSecretBoxNonceBytes;
  int final_bytes = 0;
  // The final call adds no ciphertext in GCM but completes the tag, which can be read only
  // afterwards.
  if (!run_cipher(context.get(), plaintext, ciphertext) ||
      EVP_EncryptFinal_ex(context.get(), ciphertext + plaintext.size(), &final_bytes) != 1 ||
      EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, kSecretBoxTagBytes,
                          ciphertext + plaintext.size()) != 1) {
    return std::unexpected(PlatformError::failed("protect", "encryption"));
  }
  return blob;
}

std::expected<std::vector<std::uint8_t>, PlatformError> open_secret_box(
    const ProtectionKey& key, std::string_view associated_data,
    std::span<const std::uint8_t> blob) {
  // Keeps the format byte and the size subtraction below in range. Exactly 29 bytes is valid: a
  // sealed empty input.
  if (blob.size() < kSecretBoxOverhead)
    return std::unexpected(PlatformError::failed("unprotect", "data too short"));
  if (blob[0] != kSecretBoxFormat) {
    return std::unexpected(
        PlatformError::failed("unprotect", "unknown format " + std::to_string(blob[0])));
  }
  const auto nonce = blob.subspan(1, kSecretBoxNonceBytes);
  const auto ciphertext = blob.subspan(1 + kSecretBoxNonceBytes, blob.size() - kSecretBoxOverhead);
  auto tag = blob.last(kSecretBoxTagBytes);

  CipherContext context(EVP_CIPHER_CTX_new());
  if (!context) return std::unexpected(PlatformError::failed("unprotect", "cipher context"));
  if (EVP_DecryptInit_ex2(context.get(), EVP_aes_256_gcm(), key.data(), nonce.data(), nullptr) !=
          1 ||
      !add_associated_data(context.get(), associated_data)) {
    return std::unexpected(PlatformError::failed("unprotect", "cipher set-up"));
  }
  std::vector<std::uint8_t> plaintext(ciphertext.size());
  int final_bytes = 0;
  // The tag is verified in the final call, so it must be set before that. A wrong key, a wrong
  // label and an altered byte all end in the same error.
  if (!run_cipher(context.get(), ciphertext, plaintext.data()) ||
      EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, kSecretBoxTagBytes,
                          const_cast<std::uint8_t*>(tag.data())) != 1 ||
      EVP_DecryptFinal_ex(context.get(), plaintext.data() + plaintext.size(), &final_bytes) != 1) {
    // Bytes decrypted before the tag check failed are unverified, so they are wiped and not
    // returned.
    OPENSSL_cleanse(plaintext.data(), plaintext.size());
    return std::unexpected(
        PlatformError::failed("unprotect", "not protected for this user and label"));
  }
  return plaintext;
}

}  // namespace harventa::core
