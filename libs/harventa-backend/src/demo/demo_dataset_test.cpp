/*
 * Checks the demo data set from two sides. The first tests load the embedded documents and pin
 * their counts, contents and naming conventions; the later ones feed the loader small documents
 * built by JSON helpers. Those helpers return text that the readers accept, so a test can spoil
 * one detail and compare the error that comes back. A document only views its text, so the string
 * behind it has to live until the load call returns.
 */
#include "demo/demo_dataset.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>

namespace harventa::backend {
namespace {

using core::enum_name;

TEST(EmbeddedDemoDataset, HoldsTheFiftyThreeDocumentsInByteOrder) {
  const auto documents = embedded_demo_documents();
  ASSERT_EQ(documents.size(), 53u);
  // Sorting is judged on the name alone, through the projection; the two names below then pin both
  // ends of the order.
  EXPECT_TRUE(std::ranges::is_sorted(documents, {}, &DemoDocument::name));
  EXPECT_EQ(documents.front().name, "announcements/ann-aurora-gate.json");
  EXPECT_EQ(documents.back().name, "releases/demo-velluto-comp-1.2.0.json");
}

TEST(EmbeddedDemoDataset, LoadsAsTheDemoWorld) {
  auto dataset = load_demo_dataset(embedded_demo_documents());
  // Stops here on failure, because the lines below dereference the result.
  ASSERT_TRUE(dataset) << describe_dataset_error(dataset.error());
  EXPECT_EQ(dataset->announcements.size(), 7u);
  EXPECT_EQ(dataset->launcher_releases.size(), 3u);
  EXPECT_EQ(dataset->account.display_name, "Utente demo");
  ASSERT_EQ(dataset->account.entitlements.size(), 10u);
  EXPECT_EQ(dataset->account.entitlements[9],
            (MockEntitlement{"demo-lampo-transient", core::EntitlementState::pending_verification,
                             core::EntitlementSource::purchase}));

  // Versions are turned back into text so that the whole map can be compared with literals; a
  // missing or an extra product fails as well as a wrong version.
  std::map<std::string, std::string> installed;
  for (const auto& [id, version] : dataset->installed) installed[id] = core::format_semver(version);
  EXPECT_EQ(installed, (std::map<std::string, std::string>{{"demo-brina-delay", "2.0.1"},
                                                           {"demo-cometa-synth", "1.5.0"},
                                                           {"demo-coro-antico", "1.3.0"},
                                                           {"demo-nimbus-reverb", "2.0.0"},
                                                           {"demo-velluto-comp", "1.1.0"}}));

  ASSERT_EQ(dataset->devices.size(), 3u);
  EXPECT_EQ(dataset->devices[2].device_id, "dev-portatile-vecchio");
  EXPECT_EQ(dataset->devices[2].status, DeviceStatus::revoked);
  // The audit log keeps the document's order, not time order.
  ASSERT_EQ(dataset->audit.size(), 6u);
  EXPECT_EQ(dataset->audit[4].at, "2026-10-15T08:55:00Z");
  EXPECT_EQ(dataset->audit[4].result, AuditResult::failure);
  EXPECT_EQ(dataset->audit[5].at, "2026-10-15T09:00:00Z");
}

// What the pages and the dev service rely on: every image and download of
// the demo world is a "demo/" reference, which gets no address, and every
// site page is the product's own.
TEST(EmbeddedDemoDataset, FollowsTheDemoWorldsConventions) {
  // `value()` throws when loading fails, so the loops below never run over an absent data set.
  auto dataset = load_demo_dataset(embedded_demo_documents()).value();
  EXPECT_EQ(dataset.products.size(), 19u);
  EXPECT_EQ(dataset.releases.size(), 20u);
  for (const core::ProductManifest& product : dataset.products) {
    SCOPED_TRACE(product.product_id);
    // Drops the five characters of the prefix: demo-velluto-comp gives velluto-comp, and its
    // images are then expected under demo/velluto-comp/.
    const std::string name = product.product_id.substr(std::string_view("demo-").size());
    EXPECT_TRUE(product.title.starts_with("DEMO ")) << product.title;
    EXPECT_EQ(product.media.icon.reference, "demo/" + name + "/icon.png");
    for (const core::ImageRef& image : product.media.gallery) {
      EXPECT_TRUE(image.reference.starts_with("demo/" + name + "/")) << image.reference;
    }
    // The site address is optional. Without one, neither the slug nor the address is checked.
    if (product.site_url) {
      EXPECT_EQ(product.site_product_slug, product.product_id);
      EXPECT_EQ(*product.site_url,
                "https://www.harventa-demo.example/prodotti/" + product.product_id);
    }
  }
  for (const core::ReleaseManifest& release : dataset.releases) {
    for (const core::ReleaseArtifact& artifact : release.artifacts) {
      // Unlike the image folders, the download path keeps the full product id. Version 1.2.0 of
      // demo-velluto-comp with the names windows, x64 and zip would need
      // demo/demo-velluto-comp/1.2.0/windows-x64.zip.
      EXPECT_EQ(artifact.download_reference, "demo/" + release.product_id + "/" +
                                                 core::format_semver(release.version) + "/" +
                                                 std::string(enum_name(artifact.os)) + "-" +
                                                 std::string(enum_name(artifact.arch)) + "." +
                                                 std::string(enum_name(artifact.format)));
    }
  }
}

// Small documents that their readers accept.
std::string product(const std::string& id, const std::string& extra = "") {
  // `extra` is raw JSON placed after the media member, so it must begin with a comma. Any
  // non-empty `extra` also switches the kind from plugin to bundle, even if it only adds a site
  // address.
  return R"({"schema_version":1,"product_id":")" + id + R"(","title":"T","kind":")" +
         (extra.empty() ? "plugin" : "bundle") +
         R"(","category":"eq","access":"paid","status":"published","summary":"S",)"
         R"("description":"D","formats":["vst3"],)"
         R"("media":{"icon":{"reference":"i.png","alt":"A"},"gallery":[]})" +
         extra + "}";
}

// One stable 1.0.0 release with a single artifact. The checksum is 64 letters long, the length of
// a SHA-256 in hexadecimal.
std::string release(const std::string& product_id) {
  return R"({"schema_version":1,"product_id":")" + product_id +
         R"(","version":"1.0.0","channel":"stable","published_at":"2026-01-01T00:00:00Z",)"
         R"("artifacts":[{"os":"windows","arch":"x64","format":"zip",)"
         R"("install_method":"approved-installer-adapter","size_bytes":1,"sha256":")" +
         std::string(64, 'a') + R"(","download_reference":"a.zip"}]})";
}

// `entitlements` is the inside of the array: objects separated by commas, without the brackets.
// The default gives an account that owns nothing.
std::string account(const std::string& entitlements = "") {
  return R"({"display_name":"D","entitlements":[)" + entitlements + "]}";
}

std::string installed(const std::string& entries) { return R"({"installed":[)" + entries + "]}"; }

// Taking a vector lets the tests pass a braced list, which a span parameter would not accept here.
// Temporary strings used in that list last until the end of the calling statement, long enough for
// the load.
std::expected<DemoDataset, DatasetError> load(std::vector<DemoDocument> documents) {
  return load_demo_dataset(documents);
}

TEST(DemoDatasetLoader, EveryFailureNamesItsDocumentAndProblem) {
  // These texts are named locals because the case table keeps views of them until the loop has
  // finished.
  const std::string a = account();
  const std::string p = product("demo-a");
  const std::string bad_json = R"({"schema_version":1,)";
  const std::string unsafe = product("demo-b", R"(,"site_url":"https://example.com/x")");
  // Only demo-x is absent from the set in its case; demo-a is there, so the error must single out
  // the second item.
  const std::string bundle = product("demo-c", R"(,"bundle_items":["demo-a","demo-x"])");
  const std::string r = release("demo-x");
  const std::string revoked =
      account(R"({"product_id":"demo-x","status":"revoked","source":"purchase"})");
  const std::string two_part_version = installed(R"({"product_id":"demo-x","version":"1.0"})");
  const std::string unknown_installed = installed(R"({"product_id":"demo-x","version":"1.0.0"})");
  // The case using this has no product document either, yet the expected error is about the
  // status: an entry is read before its product is looked for.
  const std::string refunded =
      account(R"({"product_id":"demo-a","status":"refunded","source":"purchase"})");
  struct Case {
    std::vector<DemoDocument> documents;
    DatasetError error;
  };
  // The first case lacks the account, which is reported under the name the document would have
  // had. All the others include one, so that the missing account cannot hide the problem they are
  // about. Releases and bundle items are reported under their group's name, while entitlements and
  // installed entries are reported under their own document.
  const Case cases[] = {
      {{{"products/a.json", p}}, {"mock/account.json", "missing"}},
      {{{"mock/account.json", a}, {"notes/readme.txt", "not json"}},
       {"notes/readme.txt", "unexpected file in the demo dataset"}},
      {{{"mock/account.json", a}, {"mock/other.json", "{}"}},
       {"mock/other.json", "unexpected file in the demo dataset"}},
      {{{"mock/account.json", a}, {"products/b.json", unsafe}},
       {"products/b.json",
        R"(disallowed_link at "/site_url": must be an https URL on an allowlisted host)"}},
      {{{"mock/account.json", a}, {"releases/x.json", r}}, {"releases", "unknown product demo-x"}},
      {{{"mock/account.json", a}, {"products/a.json", p}, {"products/c.json", bundle}},
       {"products", "unknown product demo-x"}},
      {{{"mock/account.json", revoked}, {"products/a.json", p}},
       {"mock/account.json", "unknown product demo-x"}},
      {{{"mock/account.json", a}, {"mock/installed.json", unknown_installed}},
       {"mock/installed.json", "unknown product demo-x"}},
      {{{"mock/account.json", refunded}},
       {"mock/account.json",
        "unknown variant `refunded`, expected one of `signed_out`, `not_owned`, `active`, "
        "`revoked`, `pending_verification`, `account_unavailable` at /entitlements/0/status"}},
  };
  for (const Case& c : cases) {
    auto loaded = load(c.documents);
    // The expected error is printed to tell which case loaded by mistake; the cases after it are
    // then not run.
    ASSERT_FALSE(loaded) << c.error.file << ": " << c.error.message;
    EXPECT_EQ(loaded.error(), c.error);
  }

  // Syntax and version errors carry their reader's own text.
  auto broken = load({{"mock/account.json", a}, {"products/a.json", bad_json}});
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error().file, "products/a.json");
  // Only a fragment is compared, since the rest of the text is the JSON library's own wording.
  EXPECT_NE(broken.error().message.find("parse error"), std::string::npos)
      << broken.error().message;
  // The version is judged before the product is looked for.
  auto short_version = load({{"mock/account.json", a}, {"mock/installed.json", two_part_version}});
  ASSERT_FALSE(short_version);
  EXPECT_EQ(short_version.error().file, "mock/installed.json");
  EXPECT_TRUE(short_version.error().message.starts_with("not a valid semantic version: "))
      << short_version.error().message;
}

// Neither the extension nor the depth of a name matters: a bare "products" and a nested .txt name
// both reach the product reader, and the products keep the order of the documents.
TEST(DemoDatasetLoader, GroupsByTheFirstPathComponent) {
  // An account alone loads into an empty world.
  auto empty = load({{"mock/account.json", account()}});
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->products.empty() && empty->releases.empty() && empty->installed.empty());

  // The first account and the installed entries name demo-a before its product document comes, so
  // product references can only be checked once all documents are read. The account and the
  // installed entry for demo-a are both given twice, and the later one has to win.
  auto loaded = load({
      {"mock/account.json",
       account(R"({"product_id":"demo-a","status":"active","source":"purchase"})")},
      {"mock/account.json", account()},
      {"mock/installed.json",
       installed(
           R"({"product_id":"demo-a","version":"1.0.0"},{"product_id":"demo-a","version":"2.0.0"})")},
      {"products", product("demo-a")},
      {"products/nested/any-name.txt", product("demo-b")},
  });
  ASSERT_TRUE(loaded) << describe_dataset_error(loaded.error());
  ASSERT_EQ(loaded->products.size(), 2u);
  EXPECT_EQ(loaded->products[1].product_id, "demo-b");
  EXPECT_TRUE(loaded->account.entitlements.empty()) << "the later account replaces the first";
  EXPECT_EQ(core::format_semver(loaded->installed.at("demo-a")), "2.0.0");
}

TEST(DemoDatasetLoader, AnInvalidDataSetStopsTheProgram) {
  // The call never returns, so it runs in a child process whose exit code and error output are
  // compared; the pattern is anchored to the start of that output.
  EXPECT_EXIT(panic_invalid_demo_dataset({"mock/account.json", "missing"}),
              testing::ExitedWithCode(101), "^invalid demo dataset: mock/account.json: missing\n");
}

}  // namespace
}  // namespace harventa::backend
