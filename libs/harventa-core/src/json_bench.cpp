// Reads command calls of up to 1 MiB with read_json_message, beside plain
// nlohmann parses of the same text: an `args` array of 20,000, 80,000 and
// 349,500 empty objects (the last at the call's size cap), and an `args`
// object of 20,000 and 80,000 keys.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <string>

#include "harventa/core/json.hpp"

namespace harventa::core {
namespace {

// {"args":[{},{},...]} with `count` empty objects.
std::string empty_objects(std::int64_t count) {
  std::string text = R"({"args":[)";
  for (std::int64_t i = 0; i < count; ++i) text += i == 0 ? "{}" : ",{}";
  return text + "]}";
}

// {"args":{"k0":0,"k1":0,...}} with `count` keys.
std::string keys(std::int64_t count) {
  std::string text = R"({"args":{)";
  for (std::int64_t i = 0; i < count; ++i) {
    text += (i == 0 ? "\"k" : ",\"k") + std::to_string(i) + "\":0";
  }
  return text + "}}";
}

void BM_ReadJsonMessage(benchmark::State& state, std::string (*make)(std::int64_t)) {
  const std::string text = make(state.range(0));
  for (auto _ : state) {
    auto value = read_json_message(text);
    if (!value) {
      state.SkipWithError(describe_json_error(value.error()).c_str());
      return;
    }
    benchmark::DoNotOptimize(value);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

// Without rules, into the same value type, whose objects keep their keys in order.
void BM_PlainOrderedParse(benchmark::State& state, std::string (*make)(std::int64_t)) {
  const std::string text = make(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(Json::parse(text));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

// Without rules, into nlohmann's default value type (objects sorted by key).
void BM_PlainParse(benchmark::State& state, std::string (*make)(std::int64_t)) {
  const std::string text = make(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json::parse(text));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

void empty_object_counts(benchmark::internal::Benchmark* bench) {
  bench->Arg(20'000)->Arg(80'000)->Arg(349'500)->Unit(benchmark::kMillisecond);
}

void key_counts(benchmark::internal::Benchmark* bench) {
  bench->Arg(20'000)->Arg(80'000)->Unit(benchmark::kMillisecond);
}

BENCHMARK_CAPTURE(BM_ReadJsonMessage, empty_objects, empty_objects)->Apply(empty_object_counts);
BENCHMARK_CAPTURE(BM_PlainOrderedParse, empty_objects, empty_objects)->Apply(empty_object_counts);
BENCHMARK_CAPTURE(BM_PlainParse, empty_objects, empty_objects)->Apply(empty_object_counts);
BENCHMARK_CAPTURE(BM_ReadJsonMessage, keys, keys)->Apply(key_counts);
BENCHMARK_CAPTURE(BM_PlainOrderedParse, keys, keys)->Apply(key_counts);
BENCHMARK_CAPTURE(BM_PlainParse, keys, keys)->Apply(key_counts);

}  // namespace
}  // namespace harventa::core
