/*
 * Holds the synthetic catalog generator to fixed results and to rules that must hold whatever
 * values were drawn. The launcher's catalog is built once for its suite and read by three tests:
 * one counts it as a whole, one spells out the first product and its release, and one walks
 * through every product. The remaining tests call the generator with small counts, for
 * repeatability, the empty catalog and the counts that end the process. A deliberate change to the
 * generated data therefore needs new totals and a new first product here, while the rules should
 * still pass unchanged.
 */
#include "demo/synthetic_catalog.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

namespace harventa::backend {
namespace {

using core::enum_name;

// The five values come from one generator, so each also depends on the state left by the calls
// before it. The seed 0 check starts afresh from a temporary.
TEST(SplitMix64, GivesThePublishedSequence) {
  SplitMix64 generator{1234567};
  const std::uint64_t expected[] = {6457827717110365317u, 3203168211198807973u,
                                    9817491932198370423u, 4593380528125082431u,
                                    16408922859458223821u};
  for (std::uint64_t value : expected) EXPECT_EQ(generator.next(), value);
  EXPECT_EQ(SplitMix64{0}.next(), 0xE220A8397B1DCDAFu);
}

// Generates the large catalog once for the suite, because its tests only read it. The tests get a
// const reference, so none can alter what the next one sees.
class LauncherSyntheticCatalog : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    catalog_ = new SyntheticCatalog(
        generate_synthetic_catalog(kSyntheticCatalogCount, kSyntheticCatalogSeed));
  }
  static void TearDownTestSuite() { delete catalog_; }
  static const SyntheticCatalog& catalog() { return *catalog_; }

 private:
  // Null outside the span between SetUpTestSuite and TearDownTestSuite, so catalog() may be called
  // only from the test bodies.
  static inline SyntheticCatalog* catalog_ = nullptr;
};

TEST_F(LauncherSyntheticCatalog, HasTheKnownTotals) {
  // One map takes kinds, channels and two flags, so a product can count under several keys: an
  // archived free plugin adds to three. Comparing whole maps also fails on an unexpected key. The
  // kinds add up to the products (689 + 232 + 79 = 1000) and the channels to the releases (1694 +
  // 121 = 1815).
  std::map<std::string, int> counts;
  for (const core::ProductManifest& product : catalog().products) {
    ++counts[std::string(enum_name(product.kind))];
    if (product.status == core::ProductStatus::archived) ++counts["archived"];
    if (product.access == core::ProductAccess::free) ++counts["free"];
  }
  std::size_t artifacts = 0;
  for (const core::ReleaseManifest& release : catalog().releases) {
    ++counts[std::string(enum_name(release.channel))];
    artifacts += release.artifacts.size();
  }
  EXPECT_EQ(catalog().products.size(), 1000u);
  EXPECT_EQ(catalog().releases.size(), 1815u);
  EXPECT_EQ(counts, (std::map<std::string, int>{{"archived", 55},
                                                {"beta", 121},
                                                {"bundle", 79},
                                                {"free", 101},
                                                {"plugin", 689},
                                                {"stable", 1694},
                                                {"standalone", 232}}));
  EXPECT_EQ(artifacts, 3369u);
}

// Totals can stay equal while single values move, so this test fixes one product and its only
// release field by field.
TEST_F(LauncherSyntheticCatalog, StartsWithFiammaComp) {
  const core::ProductManifest& first = catalog().products.front();
  EXPECT_EQ(first.product_id, "demo-gen-0001");
  EXPECT_EQ(first.title, "DEMO Fiamma Comp 0001");
  EXPECT_EQ(first.kind, core::ProductKind::plugin);
  EXPECT_EQ(first.access, core::ProductAccess::paid);
  EXPECT_EQ(first.status, core::ProductStatus::published);
  EXPECT_EQ(first.category, core::Category::dynamics);
  EXPECT_EQ(first.formats, (std::vector{core::PluginFormat::vst3, core::PluginFormat::au}));
  EXPECT_EQ(first.tags, (std::vector<std::string>{"comp", "sintetico"}));
  EXPECT_EQ(first.listed_at->text, "2025-02-17T09:00:00Z");
  EXPECT_EQ(first.summary, "Prodotto sintetico numero 1 per i test di prestazioni.");
  EXPECT_EQ(
      first.description,
      "**Prodotto sintetico** generato automaticamente.\n\n- Numero 1\n- Seme deterministico");
  EXPECT_EQ(first.media.icon,
            (core::ImageRef{"demo/generated/demo-gen-0001/icon.png", "Icona segnaposto 1"}));
  EXPECT_EQ(first.media.gallery,
            (std::vector<core::ImageRef>{
                {"demo/generated/demo-gen-0001/screenshot-1.png", "Schermata segnaposto 1"}}));
  EXPECT_EQ(first.site_url, "https://www.harventa-demo.example/prodotti/demo-gen-0001");
  EXPECT_FALSE(first.site_product_slug);

  const core::ReleaseManifest& release = catalog().releases.front();
  // Releases are grouped by product, so a different id in second place proves that the first
  // product has a single release.
  ASSERT_NE(catalog().releases[1].product_id, "demo-gen-0001") << "one release only";
  EXPECT_EQ(core::format_semver(release.version), "1.0.0");
  EXPECT_EQ(release.channel, core::Channel::stable);
  EXPECT_EQ(release.published_at, "2025-12-26T09:00:00Z");
  EXPECT_EQ(release.notes, "Release **sintetica**.");
  ASSERT_EQ(release.artifacts.size(), 2u);
  const core::ReleaseArtifact& windows = release.artifacts[0];
  EXPECT_EQ(windows.os, core::Os::windows);
  EXPECT_EQ(windows.arch, core::Arch::arm64);
  EXPECT_EQ(windows.format, core::PackageFormat::zip);
  EXPECT_EQ(windows.min_os->text, "10.0.22000");
  EXPECT_EQ(windows.download_reference, "demo/generated/demo-gen-0001/1.0.0/windows-arm64.zip");
  const core::ReleaseArtifact& mac = release.artifacts[1];
  EXPECT_EQ(mac.os, core::Os::macos);
  EXPECT_EQ(mac.arch, core::Arch::universal);
  EXPECT_EQ(mac.format, core::PackageFormat::dmg);
}

TEST_F(LauncherSyntheticCatalog, EveryProductKeepsTheRules) {
  // The pointers refer into the suite's catalog, which stays unchanged while the test runs.
  // Appending keeps catalog order, which the check of minor versions below relies on.
  std::map<std::string, std::vector<const core::ReleaseManifest*>> releases;
  for (const core::ReleaseManifest& release : catalog().releases) {
    releases[release.product_id].push_back(&release);
  }
  std::set<std::string> ids;
  for (const core::ProductManifest& product : catalog().products) ids.insert(product.product_id);

  for (const core::ProductManifest& product : catalog().products) {
    SCOPED_TRACE(product.product_id);
    // For a product without releases, operator[] adds an empty list, so bundles need no separate
    // lookup.
    const auto& own = releases[product.product_id];
    if (product.kind == core::ProductKind::bundle) {
      EXPECT_TRUE(own.empty());
      // The set drops duplicates, so equal sizes mean that no product is listed twice. It is also
      // sorted like `ids`, which std::ranges::includes requires.
      const std::set<std::string> members(product.bundle_items.begin(), product.bundle_items.end());
      EXPECT_EQ(members.size(), product.bundle_items.size());
      EXPECT_FALSE(members.contains(product.product_id));
      EXPECT_TRUE(std::ranges::includes(ids, members));
      continue;
    }
    ASSERT_FALSE(own.empty());
    ASSERT_LE(own.size(), 3u);
    const bool beta = own[0]->channel == core::Channel::beta;
    for (std::size_t e = 0; e < own.size(); ++e) {
      const core::ReleaseManifest& release = *own[e];
      EXPECT_EQ(release.channel, own[0]->channel);
      // The minor version is the position in the list: three stable releases with major 2 have
      // minors 0, 1 and 2 under that same major. Beta products stay at major 0 and carry the
      // pre-release parts "beta" and "1".
      EXPECT_EQ(release.version.minor, e);
      EXPECT_EQ(release.version.major, beta ? 0u : own[0]->version.major);
      const std::vector<std::string> pre =
          beta ? std::vector<std::string>{"beta", "1"} : std::vector<std::string>{};
      EXPECT_EQ(release.version.pre, pre);
      // Every release of a product has the same builds.
      ASSERT_EQ(release.artifacts.size(), own[0]->artifacts.size());
      for (std::size_t a = 0; a < release.artifacts.size(); ++a) {
        EXPECT_EQ(release.artifacts[a].arch, own[0]->artifacts[a].arch);
        EXPECT_EQ(release.artifacts[a].os, own[0]->artifacts[a].os);
      }
    }
    // A universal macOS build replaces the other macOS builds.
    const auto& artifacts = own[0]->artifacts;
    // Looking at the first release is enough, since the loop above compares the builds of the
    // others with it.
    const bool universal = std::ranges::any_of(
        artifacts, [](const auto& a) { return a.arch == core::Arch::universal; });
    const auto mac_builds =
        std::ranges::count_if(artifacts, [](const auto& a) { return a.os == core::Os::macos; });
    if (universal) {
      EXPECT_EQ(mac_builds, 1);
    }
  }
}

TEST(SyntheticCatalog, IsAPureFunctionOfCountAndSeed) {
  // Two separate calls must agree on every product and release, which would fail if the generator
  // kept state between calls. The other seed shows that the seed is really used.
  const SyntheticCatalog a = generate_synthetic_catalog(40, 7);
  const SyntheticCatalog b = generate_synthetic_catalog(40, 7);
  EXPECT_EQ(a.products, b.products);
  EXPECT_EQ(a.releases, b.releases);
  EXPECT_NE(generate_synthetic_catalog(40, 8).products, a.products);

  const SyntheticCatalog none = generate_synthetic_catalog(0, kSyntheticCatalogSeed);
  EXPECT_TRUE(none.products.empty());
  EXPECT_TRUE(none.releases.empty());
  // Four is the smallest non-empty catalog: a bundle may list three others, and 4 - 1 = 3.
  EXPECT_EQ(generate_synthetic_catalog(4, kSyntheticCatalogSeed).products.size(), 4u);
}

TEST(SyntheticCatalog, RefusesCountsTooSmallForABundle) {
  for (std::uint64_t count : {1u, 3u}) {
    // The call ends the process, so EXPECT_EXIT runs it in a child and checks the exit code and
    // the error output there. Three is the largest refused count, leaving a bundle only two
    // others.
    EXPECT_EXIT(generate_synthetic_catalog(count, kSyntheticCatalogSeed),
                testing::ExitedWithCode(101),
                "^synthetic catalog of " + std::to_string(count) +
                    " products: a bundle needs at least 4 products to choose from\n");
  }
}

}  // namespace
}  // namespace harventa::backend
