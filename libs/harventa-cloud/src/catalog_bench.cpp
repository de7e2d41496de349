// Loads a snapshot of 1,000 products with their releases from the loopback
// service, then validates, saves and installs it: one synchronisation pass.
#include <benchmark/benchmark.h>

#include "harventa/cloud/catalog_service.hpp"
#include "harventa/cloud/testing/catalog_fixtures.hpp"
#include "harventa/cloud/testing/cloud_routes.hpp"
#include "harventa/cloud/testing/test_service.hpp"
#include "testing/temp_folder.hpp"

namespace harventa::cloud {
namespace {

// A pass returns no result, so success is read from the installed state afterwards, outside the
// timed part. The service, the routes and the body are built once and shared by the iterations.
void BM_SyncSnapshotOf1000Products(benchmark::State& state) {
  test_support::TestService service;
  test_support::CloudRoutes routes(service);
  std::string body = test_support::synthetic_snapshot(1000);
  routes.set_snapshot(body, "\"bench\"");
  test_support::TempFolder folder;
  ApiClient client = new_api_client(service.base_url()).value();

  for (auto _ : state) {
    state.PauseTiming();
    // Without this, the next catalogue would open from the saved file and send its tag, and a
    // not-modified answer would skip the save and the validation being measured.
    std::filesystem::remove_all(folder.path() / "cache");
    // The service owns its source, so each iteration gets its own copy of the client.
    auto catalog = open_catalog_service(std::make_unique<ApiClient>(client),
                                        new_catalog_cache(folder.path() / "cache"));
    state.ResumeTiming();

    sync_catalog_once(*catalog);

    state.PauseTiming();
    CatalogState installed = catalog->catalog_state();
    // A failed fetch would leave the contents empty and time only the failure.
    if (installed.contents->products.size() != 1000 ||
        installed.contents->releases.size() != 2000) {
      state.SkipWithError("snapshot not installed whole");
    }
    state.ResumeTiming();
  }
  state.counters["snapshot_bytes"] = static_cast<double>(body.size());
}
BENCHMARK(BM_SyncSnapshotOf1000Products)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace harventa::cloud
