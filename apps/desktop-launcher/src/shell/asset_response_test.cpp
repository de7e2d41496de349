/*
 * Checks the policy texts, the way script sources are added to them, and the responses built from
 * a small table of fixture files. The response tests compute the expected digests from the fixture
 * contents with sha256_source, so a changed fixture script does not need a new constant here.
 * Media types are checked separately, by path alone.
 */
#include "shell/asset_response.hpp"

#include <gtest/gtest.h>

#include "context/csp.hpp"
#include "shell/media_type.hpp"
#include "testing/fixture_assets.hpp"

namespace harventa::app {
namespace {

// The build's own configuration stays in place, including the production policy; only the asset
// table is swapped.
AppContext fixture_context() {
  AppContext context = build_app_context();
  context.assets = AssetTable(fixture_assets());
  return context;
}

// The name must match exactly, and the first match wins. The marker keeps a missing header apart
// from one with an empty value.
std::string header(const UriSchemeResponse& response, const std::string& name) {
  for (const auto& [key, value] : response.headers) {
    if (key == name) return value;
  }
  return "<absent>";
}

TEST(ContentSecurityPolicy, PoliciesAreTheConfiguredTexts) {
  // Both policies are spelled out in full, so a change to either constant has to be repeated here
  // on purpose.
  EXPECT_EQ(kProductionPolicy,
            "default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self' data: "
            "http://hvtmedia.localhost hvtmedia:; font-src 'self'; connect-src ipc: "
            "http://ipc.localhost; object-src 'none'; base-uri 'none'; form-action 'none'; "
            "frame-ancestors 'none'");
  EXPECT_EQ(kDevelopmentPolicy,
            "default-src 'self'; script-src 'self' 'unsafe-inline'; style-src 'self' "
            "'unsafe-inline'; img-src 'self' data: http://hvtmedia.localhost hvtmedia:; font-src "
            "'self'; connect-src 'self' ipc: http://ipc.localhost ws://127.0.0.1:1420; object-src "
            "'none'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'");
}

TEST(ContentSecurityPolicy, AddsSourcesToScriptSrcOnly) {
  const std::string_view sources[] = {"'sha256-A'", "'sha256-B'"};
  EXPECT_EQ(add_script_sources(kProductionPolicy, sources),
            "default-src 'self'; script-src 'self' 'sha256-A' 'sha256-B'; style-src 'self'; "
            "img-src 'self' data: http://hvtmedia.localhost hvtmedia:; font-src 'self'; "
            "connect-src ipc: http://ipc.localhost; object-src 'none'; base-uri 'none'; "
            "form-action 'none'; frame-ancestors 'none'");
  // With no sources the policy comes back unchanged.
  EXPECT_EQ(add_script_sources(kProductionPolicy, {}), kProductionPolicy);
  // Without script-src the added directive keeps what default-src allowed.
  EXPECT_EQ(
      add_script_sources("default-src 'self' data:; img-src 'none'", sources),
      "default-src 'self' data:; img-src 'none'; script-src 'self' data: 'sha256-A' 'sha256-B'");
}

TEST(AppAssetResponse, HtmlCarriesThePolicyWithTheScriptDigest) {
  const auto context = fixture_context();
  const auto page = serve_app_asset(context, "/index.html");
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.content_type, "text/html");
  EXPECT_EQ(page.body, fixture_file("index.html"));
  EXPECT_EQ(header(page, "Access-Control-Allow-Origin"), "harventa://localhost");
  const std::string script = sha256_source(fixture_file("assets/index-Fx1.js"));
  // The search text includes what stands on both sides of the digest, so it must follow 'self'
  // directly and be the only script source added for this page.
  EXPECT_NE(
      header(page, "Content-Security-Policy").find("; script-src 'self' " + script + "; style-src"),
      std::string::npos)
      << header(page, "Content-Security-Policy");

  // The inline script belongs to inline.html alone: its digest must appear in that page's policy
  // and be absent from the one of index.html.
  const std::string inline_a = sha256_source("window.a = 1;");
  EXPECT_NE(
      header(serve_app_asset(context, "/inline.html"), "Content-Security-Policy").find(inline_a),
      std::string::npos);
  EXPECT_EQ(header(page, "Content-Security-Policy").find(inline_a), std::string::npos);
}

TEST(AppAssetResponse, ScriptsAndStylesheetsHaveTheirTypeAndNoPolicy) {
  const auto context = fixture_context();
  const auto script = serve_app_asset(context, "/assets/index-Fx1.js");
  EXPECT_EQ(script.content_type, "text/javascript");
  // The policy is tied to the HTML type, so a script has no such header at all.
  EXPECT_EQ(header(script, "Content-Security-Policy"), "<absent>");
  EXPECT_EQ(serve_app_asset(context, "/assets/index-Fx1.css").content_type, "text/css");
}

TEST(AppAssetResponse, AnythingElseIsAnEmptyNotFound) {
  const auto context = fixture_context();
  // Not even the CORS header is sent for a path outside the table.
  const auto missing = serve_app_asset(context, "/favicon.ico");
  EXPECT_EQ(missing.status, 404);
  EXPECT_TRUE(missing.body.empty());
  EXPECT_TRUE(missing.headers.empty());
}

TEST(MediaType, FollowsTheExtension) {
  EXPECT_EQ(media_type_for_path("/a/b.mjs"), "text/javascript");
  EXPECT_EQ(media_type_for_path("/x.svg"), "image/svg+xml");
  // The dot belongs to the directory, so the last segment has no extension and the type falls back
  // to the general one.
  EXPECT_EQ(media_type_for_path("/dir.js/file"), "application/octet-stream");
  EXPECT_EQ(media_type_for_path("/noextension"), "application/octet-stream");
}

}  // namespace
}  // namespace harventa::app
