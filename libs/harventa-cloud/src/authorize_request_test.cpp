#include "harventa/cloud/authorize_request.hpp"

#include <gtest/gtest.h>

namespace harventa::cloud {
namespace {

TEST(AuthorizeRequest, PkcePairFollowsS256) {
  // RFC 7636, appendix B.
  EXPECT_EQ(pkce_challenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
            "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
  auto pair = make_pkce_pair();
  ASSERT_TRUE(pair);
  EXPECT_EQ(pair->verifier.size(), 43u);
  EXPECT_EQ(pair->challenge, pkce_challenge(pair->verifier));
  auto state = random_token_b64url(24);
  ASSERT_TRUE(state);
  EXPECT_EQ(state->size(), 32u);
  EXPECT_NE(*state, random_token_b64url(24).value());
}

TEST(AuthorizeRequest, ListsTheQueryPairsInOrder) {
  auto url = build_authorize_url("https://www.harventa.example//",
                                 "http://127.0.0.1:48217/callback", "CHAL", "st a");
  ASSERT_TRUE(url) << url.error().text;
  EXPECT_EQ(*url,
            "https://www.harventa.example/desktop/authorize?response_type=code&client_id="
            "harventa-launcher&redirect_uri=http%3A%2F%2F127.0.0.1%3A48217%2Fcallback&code_"
            "challenge=CHAL&code_challenge_method=S256&state=st+a");
  auto broken = build_authorize_url("no address", "r", "c", "s");
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error().kind, OAuthError::Kind::InvalidAnswer);
}

}  // namespace
}  // namespace harventa::cloud
