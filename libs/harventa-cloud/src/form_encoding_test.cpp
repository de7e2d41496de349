/*
 * Pins the exact text that form encoding, form lookup and base64url give.
 */
#include "harventa/cloud/form_encoding.hpp"

#include <gtest/gtest.h>

namespace harventa::cloud {
namespace {

TEST(FormEncoding, LeavesOnlyTheUnreservedSetBareAndKeepsPairOrder) {
  EXPECT_EQ(
      form_encode({{"z", "a b"}, {"a", "x*-._~!'()"}, {"redirect_uri", "http://127.0.0.1:1/c"}}),
      "z=a+b&a=x*-._%7E%21%27%28%29&redirect_uri=http%3A%2F%2F127.0.0.1%3A1%2Fc");
  EXPECT_EQ(form_encode_component("é+&="), "%C3%A9%2B%26%3D");
  EXPECT_EQ(form_encode({}), "");
}

TEST(FormEncoding, DecodesAndFindsTheFirstPairByItsDecodedName) {
  // "%20" decodes to a space, while "%zz" and "%4" are not whole escapes and stay as written.
  EXPECT_EQ(form_decode("a+b%20c%zz%4"), "a b c%zz%4");
  // "st%61te" matches "state" only after its name is decoded, and "error" without "=" is found
  // with an empty value, unlike a missing name.
  const std::string query = "code=first&st%61te=s%2B1&code=second&error&empty=";
  EXPECT_EQ(form_value(query, "code"), "first");
  EXPECT_EQ(form_value(query, "state"), "s+1");
  EXPECT_EQ(form_value(query, "error"), "");
  EXPECT_EQ(form_value(query, "empty"), "");
  EXPECT_EQ(form_value(query, "missing"), std::nullopt);
}

TEST(Base64Url, HasNoPaddingAndTheUrlAlphabet) {
  // These 24 bits split into the values 62, 63, 62, 63, the two places where the URL alphabet
  // differs from plain base64.
  const unsigned char bytes[] = {0xfb, 0xff, 0xbf};
  EXPECT_EQ(base64url(bytes, 3), "-_-_");
  EXPECT_EQ(base64url(bytes, 2), "-_8");
  EXPECT_EQ(base64url(bytes, 1), "-w");
  EXPECT_EQ(base64url(bytes, 0), "");
  EXPECT_EQ(base64url(std::string(32, 'x').data(), 32).size(), 43u);
}

}  // namespace
}  // namespace harventa::cloud
