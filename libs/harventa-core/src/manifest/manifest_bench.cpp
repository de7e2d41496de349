// Reads and validates a catalog of 1,000 products and 1,000 releases built
// from one template of each; reports manifests per second.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "harventa/core/json.hpp"
#include "harventa/core/manifest/product_manifest.hpp"
#include "harventa/core/manifest/release_manifest.hpp"

namespace harventa::core {
namespace {

// One benchmark iteration handles this many products and as many releases, 2,000 manifests in
// total.
constexpr int kProducts = 1000;

// The fields have to satisfy parse_product_manifest(), or the benchmarks report an error. As the
// status is "published" and the kind "plugin", publish_at and bundle_items must stay out. Indexes
// divisible by 5 are free, so 200 of the 1,000 products are.
std::string product_text(int index) {
  std::string id = "synthetic-product-" + std::to_string(index);
  // A braced list becomes a JSON object only if its elements are all pairs that start with a
  // string. That is why media turns into an object, while formats, requirements and tags turn into
  // arrays.
  Json product = {
      {"schema_version", 1},
      {"product_id", id},
      {"title", "DEMO Synthetic " + std::to_string(index)},
      {"kind", "plugin"},
      {"category", "dynamics"},
      {"access", index % 5 == 0 ? "free" : "paid"},
      {"status", "published"},
      {"listed_at", "2025-03-14T09:00:00Z"},
      {"summary", "A *fictitious* compressor generated for load tests"},
      {"description",
       "**Synthetic** product number " + std::to_string(index) +
           ".\n\nFeatures:\n- Warm _analog_ character\n- Sidechain input\n- Low CPU use\n\n"
           "More on [the site](https://www.harventa-demo.example/prodotti/" +
           id + ")."},
      {"formats", {"vst3", "au", "clap"}},
      {"requirements", {"64-bit host", "4 GB RAM"}},
      {"tags", {"compressor", "synthetic", "dynamics"}},
      {"media",
       {{"icon", {{"reference", "demo/" + id + "/icon.png"}, {"alt", "Icona di " + id}}},
        {"gallery",
         {{{"reference", "demo/" + id + "/screenshot-1.png"}, {"alt", "Schermata 1"}},
          {{"reference", "demo/" + id + "/screenshot-2.png"}, {"alt", "Schermata 2"}}}}}},
      {"site_product_slug", id},
      {"site_url", "https://www.harventa-demo.example/prodotti/" + id},
  };
  return write_json(product);
}

// Uses the same product_id as product_text(index). The version varies with the index: 10 gives 10
// % 7 = 3 and 10 % 3 = 1, hence "1.3.1".
std::string release_text(int index) {
  std::string id = "synthetic-product-" + std::to_string(index);
  std::string version = "1." + std::to_string(index % 7) + "." + std::to_string(index % 3);
  // Captures id, version and index by reference, so it must not outlive this call. For index 10,
  // windows, x64 and zip it yields the reference "demo/synthetic-product-10/1.3.1/windows-x64.zip"
  // and a size of 48000010.
  auto artifact = [&](std::string os, std::string arch, std::string format) {
    return Json{
        {"os", os},
        {"arch", arch},
        {"format", format},
        {"install_method", "approved-installer-adapter"},
        {"size_bytes", 48000000 + index},
        {"sha256", "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08"},
        {"download_reference", "demo/" + id + "/" + version + "/" + os + "-" + arch + "." + format},
        {"min_os", os == "windows" ? "10.0.19041" : "11.0"}};
  };
  Json release = {
      {"schema_version", 1},
      {"product_id", id},
      {"version", version},
      {"channel", "stable"},
      {"published_at", "2026-10-21T09:00:00Z"},
      {"notes", "- **Fixed** a crash\n- Faster *loading*\n1. Step one\n2. Step two"},
      {"artifacts",
       {artifact("windows", "x64", "zip"), artifact("macos", "universal", "pkg"),
        artifact("windows", "arm64", "zip")}},
  };
  return write_json(release);
}

// Holds the same documents twice, as text and as parsed JSON; position i in all four vectors
// belongs to product index i.
struct Catalog {
  std::vector<std::string> product_texts;
  std::vector<std::string> release_texts;
  std::vector<Json> products;
  std::vector<Json> releases;
};

// The static is built on the first call and then shared by both benchmarks. They fetch it before
// their timed loop, which keeps generating and parsing the catalog out of the measurement.
const Catalog& catalog() {
  static const Catalog built = [] {
    Catalog out;
    for (int i = 0; i < kProducts; ++i) {
      out.product_texts.push_back(product_text(i));
      out.release_texts.push_back(release_text(i));
      out.products.push_back(Json::parse(out.product_texts.back()));
      out.releases.push_back(Json::parse(out.release_texts.back()));
    }
    return out;
  }();
  return built;
}

// Call it after the timed loop, when iterations() has its final count. kIsRate divides the value
// by the measured time: 10 iterations make 20,000 manifests, which over 2 seconds is reported as
// 10,000 per second.
void count_manifests(benchmark::State& state) {
  state.counters["manifests_per_second"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * 2 * kProducts, benchmark::Counter::kIsRate);
}

// Validation only, from already parsed documents.
void BM_ReadCatalog(benchmark::State& state) {
  const Catalog& documents = catalog();
  for (auto _ : state) {
    for (int i = 0; i < kProducts; ++i) {
      auto product = parse_product_manifest(documents.products[i]);
      auto release = parse_release_manifest(documents.releases[i]);
      if (!product || !release) state.SkipWithError("a generated manifest was refused");
      // Without this the compiler could drop the parsing work, as nothing else uses the parsed
      // records.
      benchmark::DoNotOptimize(product);
      benchmark::DoNotOptimize(release);
    }
  }
  count_manifests(state);
}
// The reported time is for one pass over the whole catalog, not for one manifest.
BENCHMARK(BM_ReadCatalog)->Unit(benchmark::kMillisecond);

// JSON text to validated records.
void BM_ParseAndReadCatalog(benchmark::State& state) {
  const Catalog& documents = catalog();
  for (auto _ : state) {
    for (int i = 0; i < kProducts; ++i) {
      // Goes through the strict reader, unlike catalog(), which prepares its documents with
      // Json::parse().
      auto product_json = read_json_strict(documents.product_texts[i]);
      auto release_json = read_json_strict(documents.release_texts[i]);
      if (!product_json || !release_json) {
        state.SkipWithError("generated text is not JSON");
        // Leaves before a failed result would be dereferenced below.
        break;
      }
      auto product = parse_product_manifest(*product_json);
      auto release = parse_release_manifest(*release_json);
      if (!product || !release) state.SkipWithError("a generated manifest was refused");
      benchmark::DoNotOptimize(product);
      benchmark::DoNotOptimize(release);
    }
  }
  count_manifests(state);
}
BENCHMARK(BM_ParseAndReadCatalog)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace harventa::core
