// Generates the launcher's large catalog: 1,000 products with their releases,
// every document built and read back through the product and release readers.
#include <benchmark/benchmark.h>

#include "demo/synthetic_catalog.hpp"

namespace harventa::backend {
namespace {

void BM_GenerateLauncherSyntheticCatalog(benchmark::State& state) {
  for (auto _ : state) {
    SyntheticCatalog catalog =
        generate_synthetic_catalog(kSyntheticCatalogCount, kSyntheticCatalogSeed);
    benchmark::DoNotOptimize(catalog);
    if (catalog.releases.size() != 1815) state.SkipWithError("unexpected catalog");
  }
}
BENCHMARK(BM_GenerateLauncherSyntheticCatalog)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace harventa::backend
