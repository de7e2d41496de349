/*
 * Checks the asset table against fixture files whose original bytes are known, then against the
 * launcher's real front-end. The fixture tests cover decompression, exact path lookup and script
 * hashes; the last test checks that each embedded file unpacks to its recorded size.
 */
#include "context/asset_table.hpp"

#include <gtest/gtest.h>

#include "testing/fixture_assets.hpp"

namespace harventa::app {
namespace {

TEST(AssetTable, DecompressesEveryFileToItsBuiltBytes) {
  const AssetTable table(fixture_assets());
  for (const char* file :
       {"index.html", "inline.html", "assets/index-Fx1.js", "assets/index-Fx1.css"}) {
    // Table paths start with a slash, while the fixture's file names do not.
    const auto content = table.get(std::string("/") + file);
    ASSERT_TRUE(content.has_value()) << file;
    EXPECT_EQ(*content, fixture_file(file)) << file;
  }
}

TEST(AssetTable, FindsNothingOutsideTheTable) {
  const AssetTable table(fixture_assets());
  // Near misses of real entries: a folder, another hash in the name, a missing leading slash,
  // other case and a trailing slash. None may be normalized into a match.
  for (const char* path : {"/assets/", "/assets/index-Fx2.js", "/favicon.ico", "index.html",
                           "/INDEX.HTML", "/index.html/", "", "/"}) {
    EXPECT_FALSE(table.get(path).has_value()) << path;
  }
}

TEST(AssetTable, RecordsTheScriptDigestAndEachPagesInlineScripts) {
  const AssetTable table(fixture_assets());
  const auto script = sha256_source(fixture_file("assets/index-Fx1.js"));
  // A quoted hash source has 53 characters: 2 quotes, 7 for "sha256-" and 44 for the Base64 form
  // of 32 bytes.
  EXPECT_EQ(script.size(), 53u);
  ASSERT_EQ(table.global_script_digests().size(), 1u);
  EXPECT_EQ(table.global_script_digests()[0], script);

  EXPECT_TRUE(table.page_script_digests("/index.html").empty());
  const auto inline_page = table.page_script_digests("/inline.html");
  ASSERT_EQ(inline_page.size(), 2u);  // the script with src is not inline
  EXPECT_EQ(inline_page[0], sha256_source("window.a = 1;"));
  EXPECT_EQ(inline_page[1], sha256_source("window.b = 2;"));
  // A script file has no page entry, so its digest appears only in the global list.
  EXPECT_TRUE(table.page_script_digests("/assets/index-Fx1.js").empty());
}

TEST(AssetTable, TheLaunchersOwnPageIsEmbeddedWhole) {
  const EmbeddedAssets frontend = embedded_frontend();
  const AssetTable table(frontend);
  ASSERT_TRUE(table.get("/index.html").has_value());
  for (const auto& file : frontend.files) {
    EXPECT_EQ(table.get(file.path)->size(), file.size) << file.path;
  }
}

}  // namespace
}  // namespace harventa::app
