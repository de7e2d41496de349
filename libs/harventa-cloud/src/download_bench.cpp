// Authorises and downloads one package through the download client, then
// verifies it against the grant's SHA-256. HARVENTA_DOWNLOAD_BENCH_BASE names
// a running service (HARVENTA_DOWNLOAD_BENCH_PRODUCT its package, default
// "bench-package"); without it an in-process service serves a 512 MiB file.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <vector>

#include "harventa/cloud/download_client.hpp"
#include "harventa/cloud/testing/site_routes.hpp"
#include "harventa/cloud/testing/test_service.hpp"
#include "harventa/core/hash.hpp"

namespace {

using namespace harventa;

// mkstemp replaces the six X characters in the pattern and creates the file, so the returned name
// already exists on disk and the caller has to remove it.
std::filesystem::path temporary_name(const char* stem) {
  std::string pattern = (std::filesystem::temp_directory_path() / stem).string() + "-XXXXXX";
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) std::abort();
  ::close(fd);
  return pattern;
}

// The service to download from: given, or started here with a package of its own.
struct BenchService {
  BenchService() {
    // A variable that is set but empty counts as not given. The early return leaves package_file
    // empty and both pointers null, so the destructor finds nothing to remove.
    if (const char* given = std::getenv("HARVENTA_DOWNLOAD_BENCH_BASE"); given && *given) {
      base = given;
      if (const char* product = std::getenv("HARVENTA_DOWNLOAD_BENCH_PRODUCT"))
        product_id = product;
      return;
    }
    package_file = temporary_name("harventa-download-bench");
    // The fixed seed gives the package the same bytes in every run.
    std::mt19937_64 random(7);
    std::vector<std::uint64_t> block(1 << 16);
    std::ofstream out(package_file, std::ios::binary);
    // A block is 65536 words of 8 bytes, or 512 KiB, so 1024 writes make exactly 512 MiB.
    for (std::size_t written = 0; written < (512u << 20); written += block.size() * 8) {
      for (auto& word : block) word = random();
      out.write(reinterpret_cast<const char*>(block.data()),
                static_cast<std::streamsize>(block.size() * 8));
    }
    // Closing flushes the stream's buffer, so the whole package is on disk before it is offered
    // for download.
    out.close();
    service = std::make_unique<cloud::test_support::TestService>();
    site = std::make_unique<cloud::test_support::SiteRoutes>(*service);
    cloud::test_support::SitePackage package;
    package.product_id = product_id;
    package.file_name = "bench-package.bin";
    package.file = package_file;
    package.account = false;
    site->add_package(package);
    base = service->base_url();
  }
  ~BenchService() {
    // The routes go before the service they refer to, and the file goes last, when nothing serves
    // it any more.
    site.reset();
    service.reset();
    if (!package_file.empty()) std::filesystem::remove(package_file);
  }

  std::string base;
  std::string product_id = "bench-package";
  std::filesystem::path package_file;
  std::unique_ptr<cloud::test_support::TestService> service;
  std::unique_ptr<cloud::test_support::SiteRoutes> site;
};

void BM_DownloadAndVerify(benchmark::State& state) {
  // Static, so the package is written and the service started once, however often the library
  // calls this function.
  static BenchService bench;
  auto client = cloud::new_download_client(cloud::new_api_client(bench.base).value()).value();
  const std::filesystem::path partial = temporary_name("harventa-download-partial");
  std::uint64_t size = 0;
  for (auto _ : state) {
    // download_with_grant resumes from the bytes it finds and returns at once for a complete file,
    // so a later iteration would measure nothing without this.
    std::filesystem::resize_file(partial, 0);
    auto grant = cloud::authorize_download(
        client, {bench.product_id, "1.0.0", core::Os::windows, core::Arch::x64});
    if (!grant) {
      state.SkipWithError(cloud::describe_download_error(grant.error()).c_str());
      break;
    }
    auto done =
        cloud::download_with_grant(client, *grant, partial, [](std::uint64_t) { return true; });
    if (!done) {
      state.SkipWithError(cloud::describe_download_error(done.error()).c_str());
      break;
    }
    // Hashing is part of the measured time, because the download itself does not compute the
    // file's digest.
    auto digest = core::sha256_file(partial);
    if (!digest || core::hex_lower(*digest) != grant->sha256) {
      state.SkipWithError("the downloaded file does not match its digest");
      break;
    }
    size = grant->size_bytes;
  }
  std::filesystem::remove(partial);
  state.SetBytesProcessed(static_cast<std::int64_t>(size * state.iterations()));
}
// Real time is measured because much of the work is waiting for the service and the disk, which
// this thread's CPU time leaves out.
BENCHMARK(BM_DownloadAndVerify)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
