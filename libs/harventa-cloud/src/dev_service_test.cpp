/*
 * Runs the catalog and site routes on a test service and checks over HTTP that they behave as the
 * client code expects. The catalog tests write a folder of manifests and media, serve it and read
 * it back through an API client. The site tests send raw requests to the authorize page, or go
 * through sign-in and token refresh while the site is restarted around a state file. The service
 * is declared before the routes that refer to it, so the routes are destroyed first.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <variant>

#include "harventa/cloud/api_client.hpp"
#include "harventa/cloud/authorize_request.hpp"
#include "harventa/cloud/catalog_service.hpp"
#include "harventa/cloud/testing/catalog_fixtures.hpp"
#include "harventa/cloud/testing/catalog_folder.hpp"
#include "harventa/cloud/testing/cloud_routes.hpp"
#include "harventa/cloud/testing/raw_http.hpp"
#include "harventa/cloud/testing/site_routes.hpp"
#include "harventa/cloud/testing/test_service.hpp"
#include "harventa/cloud/token_request.hpp"
#include "harventa/core/hash.hpp"
#include "harventa/core/platform/file_io.hpp"
#include "testing/temp_folder.hpp"

namespace harventa::cloud {
namespace {

TEST(CatalogFolder, ServesManifestsAndMediaAsTheService) {
  test_support::TempFolder folder;
  test_support::write_text_file(folder.path() / "products" / "a.json",
                                core::write_json(test_support::product_manifest("alpha")));
  test_support::write_text_file(folder.path() / "releases" / "a-1.json",
                                core::write_json(test_support::release_manifest("alpha", "1.0.0")));
  // A file without the .json ending must be neither served as a product nor counted as a dropped
  // item.
  test_support::write_text_file(folder.path() / "products" / "notes.txt", "ignored");
  std::string image = "png bytes";
  // The media file is named by the lowercase hex SHA-256 of its bytes plus an extension, and is
  // fetched by that same name.
  std::string reference = core::hex_lower(core::sha256_bytes(image)) + ".png";
  test_support::write_text_file(folder.path() / "media" / reference, image);

  test_support::TestService service;
  test_support::CloudRoutes routes(service);
  ASSERT_TRUE(test_support::serve_catalog_folder(routes, folder.path()));
  ApiClient client = new_api_client(service.base_url()).value();

  auto fetched = fetch_catalog_snapshot(client, std::nullopt);
  ASSERT_TRUE(fetched.has_value()) << describe_api_error(fetched.error());
  // std::get throws when the variant holds another alternative, so a fetch that brings no snapshot
  // fails the test here.
  auto& modified = std::get<SnapshotModified>(*fetched);
  EXPECT_TRUE(modified.etag.has_value());
  CheckedSnapshot checked = check_snapshot(modified.snapshot);
  EXPECT_EQ(checked.dropped_items, 0u);
  EXPECT_EQ(checked.contents->products.size(), 1u);
  EXPECT_EQ(checked.contents->releases.size(), 1u);
  EXPECT_EQ(fetch_media(client, reference).value(), image);
}

TEST(CatalogFolder, BrokenManifestFileIsReported) {
  test_support::TempFolder folder;
  // The object repeats the key "a", which must be refused rather than settled by keeping one of
  // the values. The error has to name the file so that it can be found among the others.
  test_support::write_text_file(folder.path() / "products" / "bad.json", "{\"a\":1,\"a\":2}");
  test_support::TestService service;
  test_support::CloudRoutes routes(service);
  auto served = test_support::serve_catalog_folder(routes, folder.path());
  ASSERT_FALSE(served.has_value());
  EXPECT_NE(describe_catalog_folder_error(served.error()).find("bad.json"), std::string::npos);
  // A folder that does not exist is an error, not an empty catalog.
  EXPECT_FALSE(test_support::serve_catalog_folder(routes, folder.path() / "missing"));
}

TEST(SiteConfirmation, AsksFirstThenSendsTheBrowserBackWithTheDecision) {
  test_support::TestService service;
  test_support::SiteRoutes site(service);
  site.set_authorize_outcome(test_support::AuthorizeOutcome::Confirm);
  const std::string authorize =
      "/desktop/authorize?response_type=code&client_id=harventa-launcher"
      "&redirect_uri=http%3A%2F%2F127.0.0.1%3A48217%2Fcallback&state=s1"
      "&code_challenge=c1&code_challenge_method=S256";

  const std::string page = test_support::raw_http_get(service.port(), authorize);
  EXPECT_NE(page.find("HTTP/1.1 200"), std::string::npos);
  EXPECT_NE(page.find("&amp;decision=approve\">Consenti</a>"), std::string::npos) << page;
  EXPECT_NE(page.find("&amp;decision=deny\">Rifiuta</a>"), std::string::npos) << page;
  // Showing the page must not create a code; one exists only after the request comes again with
  // decision=approve.
  EXPECT_TRUE(site.granted_codes().empty());

  const std::string approved =
      test_support::raw_http_get(service.port(), authorize + "&decision=approve");
  EXPECT_NE(approved.find("location: http://127.0.0.1:48217/callback?code="), std::string::npos)
      << approved;
  EXPECT_EQ(site.granted_codes().size(), 1u);
  const std::string denied =
      test_support::raw_http_get(service.port(), authorize + "&decision=deny");
  // A refusal also sends the browser an answer, with the OAuth error in place of a code.
  EXPECT_NE(denied.find("error=access_denied"), std::string::npos) << denied;
}

TEST(SiteConfirmation, EscapesTheAddressItShowsInThePage) {
  test_support::TestService service;
  test_support::SiteRoutes site(service);
  site.set_authorize_outcome(test_support::AuthorizeOutcome::Confirm);
  // The quote and the script tag go out without percent-encoding. Written into the page unescaped,
  // the quote could end an attribute and the tag would become markup, so the page must hold them
  // as character entities only.
  const std::string page = test_support::raw_http_get(
      service.port(),
      "/desktop/authorize?response_type=code&client_id=harventa-launcher"
      "&redirect_uri=http://127.0.0.1:1/\"><script>&state=s&code_challenge=c"
      "&code_challenge_method=S256");
  EXPECT_EQ(page.find("<script>"), std::string::npos) << page;
  EXPECT_NE(page.find("&quot;&gt;&lt;script&gt;"), std::string::npos) << page;
}

// The service's threads call the site's routes: the service has stopped
// answering by the time the routes are gone.
TEST(SiteRoutesEnd, StopTheServiceFirst) {
  test_support::TestService service;
  { test_support::SiteRoutes site(service); }
  const std::size_t accepted = service.accepted_connections();
  // What the request returns does not matter; the unchanged count shows that the service accepted
  // no further connection.
  test_support::raw_http_get(service.port(), "/unrouted");
  EXPECT_EQ(service.accepted_connections(), accepted);
}

// A site started anew, as the dev service is by each local run.
struct RestartedSite {
  // The order of these members matters: the routes attach to the service and the client needs its
  // address, and destruction runs the other way round.
  test_support::TestService service;
  test_support::SiteRoutes routes{service};
  ApiClient client = new_api_client(service.base_url()).value();

  // Sends the refresh grant with a token of the test's choice, so that spent and unknown tokens
  // can be tried as well as the current one.
  std::expected<TokenSet, OAuthError> refresh(const std::string& token) const {
    return post_token_form(client,
                           {{"grant_type", "refresh_token"},
                            {"client_id", "harventa-launcher"},
                            {"refresh_token", token}},
                           0);
  }
};

TEST(SiteSignInState, ARestartedSiteAcceptsTheRefreshTokensItKeptAndOnlyThose) {
  test_support::TempFolder folder;
  // The test does not create the "state" folder itself, so keeping the state has to work without
  // it.
  const auto file = folder.path() / "state" / "sign-in.json";
  std::string first;
  {
    RestartedSite site;
    ASSERT_TRUE(site.routes.keep_sign_in_state(file));
    const PkcePair pkce = make_pkce_pair().value();
    const std::string redirect = "http://127.0.0.1:48217/callback";
    const std::string url =
        build_authorize_url(site.service.base_url(), redirect, pkce.challenge, "s1").value();
    // raw_http_get takes a path, so the service's own address is cut off the front of the URL.
    const std::string answer =
        test_support::raw_http_get(site.service.port(), url.substr(site.service.base_url().size()));
    const std::size_t code_at = answer.find("?code=");
    ASSERT_NE(code_at, std::string::npos) << answer;
    // The 6 is the length of "?code=". With "?code=abc&state=s1" starting at position 40, the
    // ampersand is at 49, so 49 - 40 - 6 = 3 characters are taken from position 46, giving "abc".
    const std::string code = answer.substr(code_at + 6, answer.find('&', code_at) - code_at - 6);
    first =
        exchange_code(site.client, code, pkce.verifier, redirect, "s1", 0).value().refresh_token;
  }
  // The file lets its holder refresh a sign-in, so its mode must be exactly the private one.
  EXPECT_EQ(std::filesystem::status(file).permissions(), core::kPrivateFileMode);

  std::string second;
  {
    RestartedSite site;
    // Until the file is attached, the restarted site does not know the token from the run before;
    // the same token works two lines further on.
    EXPECT_EQ(site.refresh(first).error().kind, OAuthError::Kind::Refused) << "kept in memory only";
    ASSERT_TRUE(site.routes.keep_sign_in_state(file));
    auto refreshed = site.refresh(first);
    ASSERT_TRUE(refreshed.has_value()) << describe_oauth_error(refreshed.error());
    second = refreshed->refresh_token;
  }
  RestartedSite site;
  ASSERT_TRUE(site.routes.keep_sign_in_state(file));
  // Both effects of the second run must have reached the file: the first token is spent and the
  // second is valid.
  EXPECT_EQ(site.refresh(first).error().kind, OAuthError::Kind::Refused)
      << "spent before the restart";
  EXPECT_TRUE(site.refresh(second).has_value());
}

TEST(SiteSignInState, RefusesAFileThatHoldsSomethingElse) {
  test_support::TempFolder folder;
  const auto file = folder.path() / "sign-in.json";
  // The texts fail at different depths: the top-level value, the kind of refresh_tokens, and a
  // number where a token's entry belongs.
  for (const char* text : {"", "[]", "{\"refresh_tokens\":[]}", "{\"refresh_tokens\":{\"t\":1}}"}) {
    test_support::write_text_file(file, text);
    test_support::TestService service;
    test_support::SiteRoutes site(service);
    const auto kept = site.keep_sign_in_state(file);
    ASSERT_FALSE(kept.has_value()) << text;
    const std::string refusal = describe_sign_in_state_error(kept.error());
    // The refusal must start with the file's path and end with the remedy, since the user has to
    // decide whether to remove the file.
    EXPECT_TRUE(refusal.starts_with(file.string() + " is not a sign-in state file (")) << refusal;
    EXPECT_TRUE(refusal.ends_with("); remove it to start with no one signed in")) << refusal;
  }
}

}  // namespace
}  // namespace harventa::cloud
