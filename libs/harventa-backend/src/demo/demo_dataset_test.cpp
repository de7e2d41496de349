#include "demo/demo_dataset.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>

namespace harventa::backend {
namespace {

using core::enum_name;

std::string join(const auto& values) {
  std::string text;
  for (const auto& value : values) {
    if (!text.empty()) text += ",";
    text += enum_name(value);
  }
  return text;
}

TEST(EmbeddedDemoDataset, HoldsTheFiftyThreeDocumentsInByteOrder) {
  const auto documents = embedded_demo_documents();
  ASSERT_EQ(documents.size(), 53u);
  EXPECT_TRUE(std::ranges::is_sorted(documents, {}, &DemoDocument::name));
  EXPECT_EQ(documents.front().name, "announcements/ann-aurora-gate.json");
  EXPECT_EQ(documents.back().name, "releases/demo-velluto-comp-1.2.0.json");
}

TEST(EmbeddedDemoDataset, LoadsAsTheDemoWorld) {
  auto dataset = load_demo_dataset(embedded_demo_documents());
  ASSERT_TRUE(dataset) << describe_dataset_error(dataset.error());
  EXPECT_EQ(dataset->announcements.size(), 7u);
  EXPECT_EQ(dataset->launcher_releases.size(), 3u);
  EXPECT_EQ(dataset->account.display_name, "Utente demo");
  ASSERT_EQ(dataset->account.entitlements.size(), 10u);
  EXPECT_EQ(dataset->account.entitlements[9],
            (MockEntitlement{"demo-lampo-transient", core::EntitlementState::pending_verification,
                             core::EntitlementSource::purchase}));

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

TEST(EmbeddedDemoDataset, ProductsAreTheDemoCatalog) {
  auto dataset = load_demo_dataset(embedded_demo_documents()).value();
  // id: kind category access status listed formats [site] [bundle items]
  const std::map<std::string, std::string> expected = {
      {"demo-aurora-gate", "plugin dynamics paid published 2026-10-20T09:00:00Z vst3,au,clap site"},
      {"demo-brina-delay", "plugin delay paid published 2026-05-04T09:00:00Z vst3,au,clap site"},
      {"demo-cenere-flanger", "plugin modulation paid archived 2024-02-12T09:00:00Z vst3"},
      {"demo-cometa-synth",
       "standalone instrument paid published 2025-11-20T09:00:00Z standalone,vst3 site"},
      {"demo-coro-antico", "plugin modulation paid archived 2024-06-01T09:00:00Z vst3 site"},
      {"demo-costellazione-bundle",
       "bundle mastering paid published 2026-07-01T09:00:00Z vst3,au,clap site "
       "demo-velluto-comp,demo-faro-eq,demo-gelo-limiter"},
      {"demo-eco-free", "plugin reverb free published 2026-10-10T09:00:00Z vst3,au site"},
      {"demo-faro-eq", "plugin eq paid published 2026-01-15T09:00:00Z vst3,au site"},
      {"demo-gelo-limiter", "plugin mastering paid published 2026-10-15T09:00:00Z vst3,clap site"},
      {"demo-lampo-transient", "plugin dynamics paid published 2026-08-12T09:00:00Z vst3,au site"},
      {"demo-marea-sampler", "plugin sampler paid draft - vst3"},
      {"demo-nimbus-reverb", "plugin reverb paid published 2025-09-09T09:00:00Z vst3,au site"},
      {"demo-ombra-verb", "plugin reverb paid hidden 2025-05-05T09:00:00Z vst3 site"},
      {"demo-orbita-studio",
       "standalone utility paid published 2026-02-02T09:00:00Z standalone site"},
      {"demo-prisma-beta",
       "standalone sampler paid published 2026-09-28T09:00:00Z standalone site"},
      {"demo-quiete-denoise", "plugin restoration paid published 2026-06-20T09:00:00Z vst3 site"},
      {"demo-scintilla-tuner", "plugin pitch paid published 2026-04-18T09:00:00Z vst3 site"},
      {"demo-velluto-comp", "plugin dynamics paid published 2026-03-10T09:00:00Z vst3,au site"},
      {"demo-vento-chorus", "plugin modulation paid scheduled 2026-11-05T09:00:00Z vst3,au site"},
  };
  std::map<std::string, std::string> actual;
  for (const core::ProductManifest& product : dataset.products) {
    const auto& shown = product.listed_at ? product.listed_at : product.publish_at;
    std::string line = std::string(enum_name(product.kind)) + " " +
                       std::string(enum_name(product.category)) + " " +
                       std::string(enum_name(product.access)) + " " +
                       std::string(enum_name(product.status)) + " " + (shown ? shown->text : "-") +
                       " " + join(product.formats);
    if (product.site_url) {
      EXPECT_EQ(product.site_product_slug, product.product_id);
      EXPECT_EQ(*product.site_url,
                "https://www.harventa-demo.example/prodotti/" + product.product_id);
      line += " site";
    }
    if (!product.bundle_items.empty()) {
      line += " ";
      for (const std::string& item : product.bundle_items) line += item + ",";
      line.pop_back();
    }
    EXPECT_TRUE(product.title.starts_with("DEMO ")) << product.title;
    EXPECT_EQ(product.media.icon.reference, "demo/" + product.product_id.substr(5) + "/icon.png");
    EXPECT_LE(product.media.gallery.size(), 3u);
    actual[product.product_id] = line;
  }
  EXPECT_EQ(actual, expected);
}

TEST(EmbeddedDemoDataset, ReleasesAreTheDemoReleases) {
  auto dataset = load_demo_dataset(embedded_demo_documents()).value();
  const std::vector<std::string> expected = {
      "demo-aurora-gate 1.0.0 stable 2026-10-20T09:00:00Z windows-x64-zip-10.0.19041 "
      "macos-universal-pkg-11.0",
      "demo-brina-delay 2.0.0 stable 2026-05-04T09:00:00Z windows-x64-zip-10.0.19041 "
      "macos-arm64-pkg-11.0 macos-x64-pkg-11.0",
      "demo-brina-delay 2.0.1 stable 2026-07-15T09:00:00Z windows-x64-zip-10.0.19041 "
      "macos-arm64-pkg-11.0 macos-x64-pkg-11.0",
      "demo-cenere-flanger 1.0.2 stable 2024-02-12T09:00:00Z windows-x64-zip-10.0.19041",
      "demo-cometa-synth 1.5.0 stable 2026-04-01T09:00:00Z windows-x64-zip-10.0.19041 "
      "macos-universal-pkg-11.0",
      "demo-coro-antico 1.3.0 stable 2024-06-01T09:00:00Z windows-x64-zip-10.0.19041",
      "demo-eco-free 1.0.0 stable 2026-10-10T09:00:00Z windows-x64-zip-10.0.19041 "
      "macos-universal-pkg-11.0",
      "demo-faro-eq 3.4.0 stable 2026-01-15T09:00:00Z windows-x64-zip-10.0.19041 "
      "macos-universal-pkg-11.0",
      "demo-gelo-limiter 1.0.0 stable 2026-10-15T09:00:00Z windows-x64-zip-10.0.19041",
      "demo-lampo-transient 1.0.0 stable 2026-08-12T09:00:00Z windows-x64-zip-10.0.19041 "
      "macos-universal-pkg-11.0",
      "demo-nimbus-reverb 2.0.0 stable 2025-09-09T09:00:00Z windows-x64-zip-10.0.19041 "
      "macos-universal-pkg-11.0",
      "demo-nimbus-reverb 2.1.0 stable 2026-09-01T09:00:00Z windows-x64-zip-10.0.19041 "
      "macos-universal-pkg-11.0",
      "demo-orbita-studio 1.0.0 stable 2026-02-02T09:00:00Z macos-arm64-pkg-13.0",
      "demo-prisma-beta 0.9.0-beta.1 beta 2026-09-28T09:00:00Z windows-x64-zip-10.0.19041 "
      "macos-arm64-pkg-11.0",
      "demo-prisma-beta 0.9.0-beta.2 beta 2026-10-18T09:00:00Z windows-x64-zip-10.0.19041 "
      "macos-arm64-pkg-11.0",
      "demo-quiete-denoise 1.0.0 stable 2026-06-20T09:00:00Z windows-x64-zip-10.0.30000",
      "demo-scintilla-tuner 0.4.0 stable 2026-04-18T09:00:00Z windows-arm64-zip-10.0.19041",
      "demo-velluto-comp 1.0.0 stable 2026-03-10T09:00:00Z windows-x64-zip-10.0.19041 "
      "macos-universal-pkg-11.0",
      "demo-velluto-comp 1.1.0 stable 2026-06-02T09:00:00Z windows-x64-zip-10.0.19041 "
      "macos-universal-pkg-11.0",
      "demo-velluto-comp 1.2.0 stable 2026-10-21T09:00:00Z windows-x64-zip-10.0.19041 "
      "macos-universal-pkg-11.0",
  };
  std::vector<std::string> actual;
  for (const core::ReleaseManifest& release : dataset.releases) {
    std::string line = release.product_id + " " + core::format_semver(release.version) + " " +
                       std::string(enum_name(release.channel)) + " " + release.published_at;
    for (const core::ReleaseArtifact& artifact : release.artifacts) {
      const std::string platform = std::string(enum_name(artifact.os)) + "-" +
                                   std::string(enum_name(artifact.arch)) + "." +
                                   std::string(enum_name(artifact.format));
      EXPECT_EQ(artifact.download_reference, "demo/" + release.product_id + "/" +
                                                 core::format_semver(release.version) + "/" +
                                                 platform);
      line += " " + std::string(enum_name(artifact.os)) + "-" +
              std::string(enum_name(artifact.arch)) + "-" +
              std::string(enum_name(artifact.format)) + "-" + artifact.min_os.value().text;
    }
    actual.push_back(line);
  }
  EXPECT_EQ(actual, expected);
}

TEST(EmbeddedDemoDataset, AnnouncementsAndLauncherUpdatesAreTheDemoOnes) {
  auto dataset = load_demo_dataset(embedded_demo_documents()).value();
  std::vector<std::string> announcements;
  for (const core::AnnouncementManifest& a : dataset.announcements) {
    announcements.push_back(a.announcement_id + " " + std::string(enum_name(a.kind)) + " " +
                            std::string(enum_name(a.status)) + " " +
                            std::string(enum_name(a.audience)) + " " + std::to_string(a.priority) +
                            (a.featured ? " featured" : "") + (a.image ? " image" : "") + " " +
                            a.starts_at.text + " " + (a.ends_at ? a.ends_at->text : "-"));
  }
  EXPECT_EQ(announcements,
            (std::vector<std::string>{
                "ann-aurora-gate new_product published all 80 featured image "
                "2026-10-20T09:00:00Z 2026-11-30T23:00:00Z",
                "ann-benvenuto news published all 90 featured image 2026-10-01T08:00:00Z -",
                "ann-bozza-interna news draft all 10 2026-12-01T08:00:00Z -",
                "ann-evento-novembre news published all 50 featured image 2026-11-10T08:00:00Z "
                "2026-11-11T08:00:00Z",
                "ann-manutenzione-ottobre maintenance published all 70 2026-10-05T22:00:00Z "
                "2026-10-06T02:00:00Z",
                "ann-prisma-beta news published beta_channel 40 image 2026-10-18T09:00:00Z -",
                "ann-velluto-1-2 update published product_owners 60 image 2026-10-21T09:00:00Z -",
            }));

  std::vector<std::string> updates;
  for (const core::LauncherManifest& update : dataset.launcher_releases) {
    updates.push_back(core::format_semver(update.version) + " " +
                      std::string(enum_name(update.channel)) + " " + update.pub_date + " " +
                      std::to_string(update.rollout_percent.value_or(0)) + " " +
                      std::to_string(update.platforms.at(0).second.size_bytes));
  }
  EXPECT_EQ(updates, (std::vector<std::string>{
                         "0.1.0 stable 2026-09-01T09:00:00Z 100 2005000",
                         "0.2.0-beta.1 beta 2026-10-10T09:00:00Z 100 2012000",
                         "0.2.0 stable 2026-10-22T09:00:00Z 5 2005000",
                     }));
}

// Small documents that their readers accept.
std::string product(const std::string& id, const std::string& extra = "") {
  return R"({"schema_version":1,"product_id":")" + id + R"(","title":"T","kind":")" +
         (extra.empty() ? "plugin" : "bundle") +
         R"(","category":"eq","access":"paid","status":"published","summary":"S",)"
         R"("description":"D","formats":["vst3"],)"
         R"("media":{"icon":{"reference":"i.png","alt":"A"},"gallery":[]})" +
         extra + "}";
}

std::string release(const std::string& product_id) {
  return R"({"schema_version":1,"product_id":")" + product_id +
         R"(","version":"1.0.0","channel":"stable","published_at":"2026-01-01T00:00:00Z",)"
         R"("artifacts":[{"os":"windows","arch":"x64","format":"zip",)"
         R"("install_method":"approved-installer-adapter","size_bytes":1,"sha256":")" +
         std::string(64, 'a') + R"(","download_reference":"a.zip"}]})";
}

std::string account(const std::string& entitlements = "") {
  return R"({"display_name":"D","entitlements":[)" + entitlements + "]}";
}

std::string installed(const std::string& entries) { return R"({"installed":[)" + entries + "]}"; }

std::expected<DemoDataset, DatasetError> load(std::vector<DemoDocument> documents) {
  return load_demo_dataset(documents);
}

TEST(DemoDatasetLoader, EveryFailureNamesItsDocumentAndProblem) {
  const std::string a = account();
  const std::string p = product("demo-a");
  const std::string bad_json = R"({"schema_version":1,)";
  const std::string unsafe = product("demo-b", R"(,"site_url":"https://example.com/x")");
  const std::string bundle = product("demo-c", R"(,"bundle_items":["demo-a","demo-x"])");
  const std::string r = release("demo-x");
  const std::string revoked =
      account(R"({"product_id":"demo-x","status":"revoked","source":"purchase"})");
  const std::string two_part_version = installed(R"({"product_id":"demo-x","version":"1.0"})");
  const std::string unknown_installed = installed(R"({"product_id":"demo-x","version":"1.0.0"})");
  const std::string refunded =
      account(R"({"product_id":"demo-a","status":"refunded","source":"purchase"})");
  struct Case {
    std::vector<DemoDocument> documents;
    DatasetError error;
  };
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
    ASSERT_FALSE(loaded) << c.error.file << ": " << c.error.message;
    EXPECT_EQ(loaded.error(), c.error);
  }

  // Syntax and version errors carry their reader's own text.
  auto broken = load({{"mock/account.json", a}, {"products/a.json", bad_json}});
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error().file, "products/a.json");
  EXPECT_NE(broken.error().message.find("parse error"), std::string::npos)
      << broken.error().message;
  // The version is judged before the product is looked for.
  auto short_version = load({{"mock/account.json", a}, {"mock/installed.json", two_part_version}});
  ASSERT_FALSE(short_version);
  EXPECT_EQ(short_version.error().file, "mock/installed.json");
  EXPECT_TRUE(short_version.error().message.starts_with("not a valid semantic version: "))
      << short_version.error().message;
}

TEST(DemoDatasetLoader, GroupsByTheFirstPathComponent) {
  // An account alone loads into an empty world.
  auto empty = load({{"mock/account.json", account()}});
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->products.empty() && empty->releases.empty() && empty->installed.empty());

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
  EXPECT_EXIT(panic_invalid_demo_dataset({"mock/account.json", "missing"}),
              testing::ExitedWithCode(101), "^invalid demo dataset: mock/account.json: missing\n");
}

}  // namespace
}  // namespace harventa::backend
