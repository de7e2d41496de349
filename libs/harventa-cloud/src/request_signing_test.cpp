/*
 * Checks request signing against published test vectors, then the canonical text, the headers and
 * the error path built on it. The vectors work because signatures are deterministic, and the later
 * tests rely on the same property when they sign a text again and compare the results. Only the
 * nonce changes between two otherwise equal calls of sign_request, so the header test reads it
 * back from the headers before it rebuilds the signed text.
 */
#include "harventa/cloud/request_signing.hpp"

#include <gtest/gtest.h>

#include <set>

#include "harventa/cloud/form_encoding.hpp"

namespace harventa::cloud {
namespace {

// Reads two digits at a time in either case; a single digit left at the end is ignored.
std::vector<std::uint8_t> from_hex(std::string_view hex) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(
        static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  }
  return bytes;
}

// A view without a copy, so the text must outlive the span.
std::span<const std::uint8_t> as_bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// RFC 6979, appendix A.2.5 (P-256 with SHA-256).
P256PrivateKey rfc6979_key() {
  return P256PrivateKey::from_scalar(
             from_hex("C9AFA9D845BA75166B5C215767B1D6934E50C3DB36E89B127B8A622B120F6721"))
      .value();
}

TEST(RequestSigning, MatchesTheRfc6979TestVectors) {
  const P256PrivateKey key = rfc6979_key();
  EXPECT_EQ(key.public_point(),
            from_hex("0460FED4BA255A9D31C961EB74C6356D68C049B8923B61FA6CE669622E60F29FB6"
                     "7903FE1008B8BC99A41AE9E95628BC64F2F1B20C2D7E9F5177A3C294D4462299"));
  struct Vector {
    std::string_view message;
    // r followed by s, 32 bytes each, the layout that sign returns.
    std::string_view r_s;
  };
  const Vector vectors[] = {
      {"sample",
       "EFD48B2AACB6A8FD1140DD9CD45E81D69D2C877B56AAF991C34D0EA84EAF3716"
       "F7CB1C942D657C41D436C7A1B6E29F65F3E900DBB9AFF4064DC4AB2F843ACDA8"},
      {"test",
       "F1ABB023518351CD71D881567B1EA663ED3EFCF6C5132B354F28D3B0B7D38367"
       "019F4113742A2B14BD25926B49C649155F267E60D3814B4C0CC84250E46F0083"},
  };
  for (const Vector& v : vectors) {
    const P256Signature signature = key.sign(as_bytes(v.message));
    EXPECT_EQ(std::vector<std::uint8_t>(signature.begin(), signature.end()), from_hex(v.r_s))
        << v.message;
  }
}

// Zero lies below the range and 32 bytes of 0xFF above the group order. The last value would be in
// range, but has only 31 bytes.
TEST(RequestSigning, RefusesScalarsOutsideTheGroup) {
  EXPECT_FALSE(P256PrivateKey::from_scalar(std::vector<std::uint8_t>(32, 0)));
  EXPECT_FALSE(P256PrivateKey::from_scalar(std::vector<std::uint8_t>(32, 0xFF)));
  EXPECT_FALSE(P256PrivateKey::from_scalar(std::vector<std::uint8_t>(31, 1)));
}

DeviceKey test_key() { return DeviceKey{"dev-1", DeviceKeyKind::test_download, rfc6979_key()}; }

TEST(RequestSigning, CanonicalTextHasElevenLines) {
  const std::string text = canonical_request_text(test_key(), "local", "1700000000", "NONCE", "GET",
                                                  "/v1/downloads/g", "", "e3b0c442", "", "");
  // The empty query shows as the double newline after the path. The two empty extras leave two
  // newlines at the end: one closes the digest line, the other the first extra.
  EXPECT_EQ(text,
            "HARVENTA-TESTDL-V1\nlocal\ndev-1\n1700000000\nNONCE\nGET\n/v1/downloads/g\n\n"
            "e3b0c442\n\n");
  EXPECT_EQ(scheme_tag(DeviceKeyKind::admin), "HARVENTA-ADMIN-V1");
}

TEST(RequestSigning, SignsDeterministicallyAndVerifiablyWithAFreshNonce) {
  const DeviceKey key = test_key();
  const auto first = ecdsa_sign_base64(key, "same text");
  ASSERT_TRUE(first);
  // A 64-byte signature takes 86 base64url characters without padding.
  EXPECT_EQ(first->size(), 86u);
  EXPECT_EQ(ecdsa_sign_base64(key, "same text"), first);
  const P256Signature raw = rfc6979_key().sign(as_bytes("same text"));
  EXPECT_EQ(*first, base64url(raw.data(), raw.size()));

  // A set drops duplicates, so a repeated nonce would leave one entry instead of two.
  std::set<std::string> nonces;
  for (int i = 0; i < 2; ++i) {
    auto headers =
        sign_request(key, "local", "GET", "/v1/downloads/g", "", "digest", "", "", 1700000000);
    ASSERT_TRUE(headers);
    ASSERT_EQ(headers->size(), 5u);
    const char* names[] = {"x-harventa-device", "x-harventa-timestamp", "x-harventa-nonce",
                           "x-harventa-content-sha256", "x-harventa-signature"};
    for (std::size_t h = 0; h < 5; ++h) EXPECT_EQ((*headers)[h].first, names[h]);
    EXPECT_EQ((*headers)[0].second, "dev-1");
    EXPECT_EQ((*headers)[1].second, "1700000000");
    EXPECT_EQ((*headers)[2].second.size(), 24u);
    EXPECT_EQ((*headers)[3].second, "digest");
    // Rebuilds the text with the nonce from the header. Signing it again gives the same signature
    // only if the headers carry exactly what was signed.
    const std::string canonical =
        canonical_request_text(key, "local", "1700000000", (*headers)[2].second, "GET",
                               "/v1/downloads/g", "", "digest", "", "");
    EXPECT_EQ((*headers)[4].second, ecdsa_sign_base64(key, canonical).value());
    nonces.insert((*headers)[2].second);
  }
  EXPECT_EQ(nonces.size(), 2u);
}

TEST(RequestSigning, PassesOnTheExternalSignersError) {
  struct Failing : ExternalSigner {
    std::expected<P256Signature, DeviceKeyError> sign(std::span<const std::uint8_t>) override {
      return std::unexpected(DeviceKeyError::store("locked"));
    }
  };
  // The pointer converts to the variant's shared_ptr<ExternalSigner>, which sends signing down the
  // external branch.
  const DeviceKey key{"dev", DeviceKeyKind::test_download, std::make_shared<Failing>()};
  auto signature = ecdsa_sign_base64(key, "x");
  ASSERT_FALSE(signature);
  // The wording shows that both the kind and the text of the signer's error arrive unchanged.
  EXPECT_EQ(describe_device_key_error(signature.error()), "device key store: locked");
}

}  // namespace
}  // namespace harventa::cloud
