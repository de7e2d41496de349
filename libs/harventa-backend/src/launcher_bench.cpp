// The views the page asks for most, with the large catalog on (1,016 listed
// products): records built and written as the command's JSON text.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include "harventa/backend/demo_config.hpp"

namespace harventa::backend {
namespace {

std::unique_ptr<LauncherBackend> large_catalog_backend() {
  core::HostInfo host{.os_version = core::parse_dotted_version("10.0.26100").value(),
                      .os = core::Os::windows,
                      .arch = core::HostArch::x64};
  DemoConfig config =
      build_demo_config(host, "/data/downloads", std::make_unique<core::MonotonicClock>());
  config.media_base_url = "hvtmedia://localhost/";
  auto backend = build_demo_launcher(std::move(config));
  (void)backend->sign_in();
  backend->update_dev_state({.large_catalog = true});
  return backend;
}

// `write` turns the answer into the command's JSON text.
template <class View, class Write>
void run(benchmark::State& state, View view, Write write) {
  auto backend = large_catalog_backend();
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto answer = view(*backend);
    if (!answer) {
      state.SkipWithError("the view was refused");
      return;
    }
    std::string text = write(*answer);
    bytes = text.size();
    benchmark::DoNotOptimize(text);
  }
  state.counters["json_bytes"] = static_cast<double>(bytes);
}

template <class View>
void run(benchmark::State& state, View view) {
  run(state, view, [](const auto& record) { return core::to_json_text(record); });
}

void BM_GetCatalogDefaultQuery(benchmark::State& state) {
  run(state, [](LauncherBackend& backend) { return backend.get_catalog({}); });
}
BENCHMARK(BM_GetCatalogDefaultQuery)->Unit(benchmark::kMillisecond);

void BM_GetCatalogTextSearch(benchmark::State& state) {
  run(state, [](LauncherBackend& backend) { return backend.get_catalog({.text = " Verb "}); });
}
BENCHMARK(BM_GetCatalogTextSearch)->Unit(benchmark::kMillisecond);

// The same default page written through a Json value, for comparison in one run.
void BM_GetCatalogDefaultQueryThroughJsonValue(benchmark::State& state) {
  run(
      state, [](LauncherBackend& backend) { return backend.get_catalog({}); },
      [](const auto& record) { return core::write_json(core::to_json(record)); });
}
BENCHMARK(BM_GetCatalogDefaultQueryThroughJsonValue)->Unit(benchmark::kMillisecond);

void BM_GetHome(benchmark::State& state) {
  run(state, [](LauncherBackend& backend) { return backend.get_home(); });
}
BENCHMARK(BM_GetHome)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace harventa::backend
