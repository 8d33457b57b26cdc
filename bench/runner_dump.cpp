// The runner's dump of a store of N keys (a dump, and every `expect` on a path, builds the
// whole state). Reported per key in the "ns_per_key" counter, which stays flat as N grows.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "engine/base/log.h"
#include "engine/director/director.h"
#include "engine/runner/state.h"
#include "engine/store/store.h"

namespace {

void BM_DumpStoreKeys(benchmark::State& state) {
  const long n = state.range(0);
  eng::setLogEcho(false);
  const std::string path = "/tmp/mallday-bench-store-" + std::to_string(::getpid()) + ".txt";
  std::remove(path.c_str());
  eng::Store::setPath(path);
  for (long i = 0; i < n; ++i) eng::Store::get().setBool("KEY_" + std::to_string(i), i % 2 == 0);
  eng::Director::get().reset();
  for (auto _ : state) {
    std::string line = eng::runner::stateJson(eng::runner::Events{}).str();
    benchmark::DoNotOptimize(line.data());
  }
  state.counters["ns_per_key"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(n),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.SetComplexityN(n);
  eng::Store::setPath(path);
  std::remove(path.c_str());
}
BENCHMARK(BM_DumpStoreKeys)->RangeMultiplier(8)->Range(1 << 10, 1 << 16)->Complexity();

}  // namespace

BENCHMARK_MAIN();
