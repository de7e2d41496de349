// Hashes one 256 MiB file with sha256_file. Set HARVENTA_SHA256_BENCH_FILE to
// hash a given file instead of a temporary one made here.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include "harventa/core/hash.hpp"

namespace {

// 268,435,456 bytes. The writing loop works in whole blocks, so keep this a multiple of the block
// size.
constexpr std::size_t kFileBytes = 256u << 20;

// Supplies the path to hash and remembers whether the file behind it must be removed at the end.
class BenchFile {
 public:
  BenchFile() {
    // A variable that is set but empty counts as unset.
    if (const char* given = std::getenv("HARVENTA_SHA256_BENCH_FILE"); given && *given) {
      path_ = given;
      return;
    }
    std::string pattern =
        (std::filesystem::temp_directory_path() / "harventa-sha256-XXXXXX").string();
    // mkstemp creates the file and writes its real name over the X's, so pattern must be writable.
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) std::abort();
    ::close(fd);
    path_ = pattern;
    owned_ = true;
    // The fixed seed gives the same bytes on every run.
    std::mt19937_64 random(42);
    std::vector<std::uint64_t> block(1 << 16);
    std::ofstream out(path_, std::ios::binary);
    // A block is 65,536 words of 8 bytes, or 524,288 bytes, so 512 rounds fill the file exactly.
    for (std::size_t written = 0; written < kFileBytes; written += block.size() * 8) {
      for (auto& word : block) word = random();
      out.write(reinterpret_cast<const char*>(block.data()),
                static_cast<std::streamsize>(block.size() * 8));
    }
  }
  ~BenchFile() {
    // A file named by the environment variable is left in place.
    if (owned_) std::filesystem::remove(path_);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  bool owned_ = false;
};

void BM_Sha256File(benchmark::State& state) {
  // Static because the library may call this function several times; the file is made once,
  // outside the timed loop.
  static const BenchFile file;
  // A given file may have another size than kFileBytes.
  const auto size = static_cast<std::int64_t>(std::filesystem::file_size(file.path()));
  for (auto _ : state) {
    auto digest = harventa::core::sha256_file(file.path());
    if (!digest) {
      state.SkipWithError(digest.error().message().c_str());
      return;
    }
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(state.iterations() * size);
}
BENCHMARK(BM_Sha256File)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
