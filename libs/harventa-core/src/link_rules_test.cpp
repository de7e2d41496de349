/*
 * Checks the link rules with tables of texts and expected answers, in order of what they accept:
 * the host list itself, the offset at which an accepted prefix ends, whole allowlisted links, and
 * the looser https-or-loopback rule. The length limits are tested separately, with one text
 * exactly at the limit and one a byte over.
 */
#include "harventa/core/link_rules.hpp"

#include <gtest/gtest.h>

#include <string>

namespace harventa::core {
namespace {

TEST(LinkHostAllowlist, TheSitesAndTheDemoSiteWithAndWithoutWwwAreAccepted) {
  for (const std::string host : {"www.harventa.example", "harventa.example",
                                 "www.harventa-demo.example", "harventa-demo.example"}) {
    EXPECT_TRUE(is_allowlisted_link("https://" + host + "/")) << host;
  }
  EXPECT_TRUE(is_allowlisted_link("https://" + std::string(demo_site_host()) + "/"));
  // A host added to the list fails here even if the loop above still passes.
  EXPECT_EQ(link_host_allowlist().size(), 4u) << "no host beyond these";
}

TEST(IsAllowlistedHost, ReportsWhereTheAcceptedPrefixEnds) {
  struct Case {
    std::string text;
    std::optional<std::size_t> end;
  };
  // The offsets count bytes from the start of the text. In the second case the scheme takes 8, the
  // host 20 and "/p?a=1#x" another 8, which makes 36. Scheme and host are compared byte for byte,
  // so a capital letter in either gives no match at all.
  const Case cases[] = {
      {"https://harventa.example", 24},
      {"https://www.harventa.example/p?a=1#x", 36},
      {"https://harventa.example/path) tail", 29},
      {"https://harventa.example/a b", 26},
      {"https://harventa.example:443/", 24},        // a port is not taken in
      {"https://harventa.example.evil.test/", 24},  // nor a longer host name
      {"https://harventa-demo.example?q", 31},
      {"https://harventa.example/\xC3\xA9", 25},  // stops at non-ASCII
      {"https://", std::nullopt},
      {"http://harventa.example/", std::nullopt},
      {"HTTPS://harventa.example/", std::nullopt},
      {"https://Harventa.example/", std::nullopt},
      {"https://evil.example/", std::nullopt},
      {"https://user@harventa.example/", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(is_allowlisted_host(c.text), c.end) << c.text;
}

TEST(IsAllowlistedLink, AcceptsOnlyAWholeAllowlistedHttpsAddress) {
  // A trailing space or "(" is enough for a refusal, since the accepted prefix then ends before
  // the text does.
  const std::pair<std::string, bool> cases[] = {
      {"https://www.harventa.example", true},
      {"https://www.harventa.example/", true},
      {"https://harventa-demo.example/a/b?c=d&e=%20#f~g", true},
      {"https://www.harventa.example/ ", false},
      {"https://www.harventa.example/(", false},
      {"https://www.harventa.example:8443/", false},
      {"https://www.harventa.example.evil.test", false},
      {"http://www.harventa.example/", false},
      {"https://www.harventa.example/\xC3\xA9", false},
      {"", false},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(is_allowlisted_link(text), expected) << text;

  std::string prefix = "https://harventa.example/";
  // Taking the prefix length off the padding makes the whole link 2048 bytes here and 2049 in the
  // next line.
  EXPECT_TRUE(is_allowlisted_link(prefix + std::string(2048 - prefix.size(), 'a')));
  EXPECT_FALSE(is_allowlisted_link(prefix + std::string(2049 - prefix.size(), 'a')));
}

TEST(IsHttpsOrLoopbackUrl, AcceptsHttpsAndTheLoopbackAddressWithAPort) {
  // Here the scheme may be in capitals and the port may be empty, but the colon after the loopback
  // address is required. "https:/" has 7 bytes and falls below the minimum of 8.
  const std::pair<std::string, bool> cases[] = {
      {"https://", true},
      {"HTTPS://ANY.HOST/x", true},
      {"https://anything.test/path?q#f", true},
      {"http://127.0.0.1:", true},
      {"http://127.0.0.1:48217", true},
      {"http://127.0.0.1:48217/callback?code=1", true},
      {"HTTP://127.0.0.1:80#frag", true},
      {"http://127.0.0.1:?x", true},
      {"http://127.0.0.1/", false},
      {"http://127.0.0.1", false},
      {"http://localhost:80/", false},
      {"http://[::1]:80/", false},
      {"http://example.test/", false},
      {"https:/", false},
      {"https://a b", false},
      {"https://caf\xC3\xA9.test", false},
      {"https://tab\there", false},
      // Anything after the port digits but a path, query or fragment would
      // let another host hide behind user information.
      {"http://127.0.0.1:@evil.example/", false},
      {"http://127.0.0.1:80@evil.example/", false},
      {"http://127.0.0.1:80:81/", false},
      {"http://127.0.0.1:80.evil.example/", false},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(is_https_or_loopback_url(text), expected) << text;
  }
  EXPECT_TRUE(is_https_or_loopback_url("https://a.test/" + std::string(4096 - 15, 'a')));
  EXPECT_FALSE(is_https_or_loopback_url("https://a.test/" + std::string(4097 - 15, 'a')));
}

}  // namespace
}  // namespace harventa::core
