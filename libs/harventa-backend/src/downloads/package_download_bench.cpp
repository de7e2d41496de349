// One package through the whole package-download engine: grant, resumable
// download, size and SHA-256 check, installer run and plug-in detection.
// HARVENTA_PACKAGE_BENCH_BASE names a running service that offers the
// package HARVENTA_PACKAGE_BENCH_PRODUCT (default "bench-package") to
// everyone; HARVENTA_PACKAGE_BENCH_PLUGINS is the plug-in folder its
// installer puts Bench.vst3 into.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "downloads/package_downloads.hpp"
#include "harventa/cloud/download_client.hpp"
#include "harventa/core/hash.hpp"
#include "harventa/core/platform/linux_platform.hpp"

namespace {

using namespace harventa;

// A variable that is set but empty is treated like one that is not set, so the caller gets the
// fallback in both cases.
std::string setting(const char* name, const char* fallback = "") {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : fallback;
}

// Measures the time from start until the engine reports the task as completed or failed. The
// request is prepared before the loop, so asking for its size and digest is not part of the
// result.
void BM_PackageDownload(benchmark::State& state) {
  const std::string base = setting("HARVENTA_PACKAGE_BENCH_BASE");
  const std::filesystem::path plugins = setting("HARVENTA_PACKAGE_BENCH_PLUGINS");
  if (base.empty() || plugins.empty()) {
    // SkipWithError only marks the run as failed and does not leave the function, hence the return
    // after it.
    state.SkipWithError("set HARVENTA_PACKAGE_BENCH_BASE and HARVENTA_PACKAGE_BENCH_PLUGINS");
    return;
  }
  const std::string product_id = setting("HARVENTA_PACKAGE_BENCH_PRODUCT", "bench-package");
  auto client = cloud::new_download_client(cloud::new_api_client(base).value()).value();

  // The size and digest that the catalog would name.
  auto grant =
      cloud::authorize_download(client, {product_id, "1.0.0", core::Os::windows, core::Arch::x64});
  if (!grant) {
    state.SkipWithError(cloud::describe_download_error(grant.error()).c_str());
    return;
  }
  core::DownloadRequest request;
  request.product_id = product_id;
  request.title = "Bench";
  request.version = core::parse_strict_semver("1.0.0").value();
  request.digest = core::parse_sha256_hex(grant->sha256).value();
  request.size = grant->size_bytes;
  request.format = core::PackageFormat::exe;

  const std::filesystem::path packages =
      std::filesystem::temp_directory_path() / "harventa-package-bench";
  // Built once outside the loop, so setting up the engine is not timed.
  backend::PackageDownloads engine({.download_client = client,
                                    .install_folders = {plugins},
                                    .packages_dir = packages,
                                    .package_opener = std::make_shared<core::LinuxPlatform>()});
  for (auto _ : state) {
    // Clearing the last run's package and plug-in happens off the clock, and lets each run begin
    // with neither of them in place.
    state.PauseTiming();
    std::filesystem::remove_all(packages);
    std::filesystem::remove_all(plugins / "Bench.vst3");
    state.ResumeTiming();

    const std::string task_id = engine.start(request).task_id;
    core::DownloadTask task;
    // The engine works on a thread of its own, so this thread polls. The 1 ms sleep keeps the
    // polling cheap and limits how finely the end is seen.
    do {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      // The package engine ignores both arguments. The call still matters, because it starts a
      // queued job that could not start at once.
      engine.bring_up_to_date(0, false);
      task = engine.view(task_id).value();
    } while (task.state != core::DownloadState::completed &&
             task.state != core::DownloadState::failed);
    if (task.state == core::DownloadState::failed) {
      state.SkipWithError(("failed: " + std::string(core::enum_name(*task.error))).c_str());
      // The loop has to be left by hand after an error; the folder is still removed below.
      break;
    }
  }
  std::filesystem::remove_all(packages);
  state.SetBytesProcessed(static_cast<std::int64_t>(request.size * state.iterations()));
}
// Real time is needed because the work runs on another thread, which this thread's CPU time would
// not include. One iteration means one complete download and installation.
BENCHMARK(BM_PackageDownload)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
