// The loopback path per frame: a write-mix then a read-input of one
// 512-frame block through the I/O handler, beside memcpy of the same bytes
// (one copy in, one copy out) in the same run.
//
// The copy's size is hidden from the compiler, so that both compilers call
// the C library's memcpy rather than an inline copy of their own. Run with
// repetitions, e.g. --benchmark_repetitions=20, to get each benchmark's
// fastest repetition ("_min") as well: the steadiest figure on a shared
// machine.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "dortalune_io_handler.h"

namespace {

constexpr UInt32 kFrames = 512;
constexpr UInt32 kBytes = kFrames * 4;

void PerFrame(benchmark::State& state) {
  state.counters["per_frame"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kFrames,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

double Fastest(const std::vector<double>& times) {
  return *std::min_element(times.begin(), times.end());
}

void BM_HandlerWriteThenRead(benchmark::State& state) {
  DortaluneIOHandler handler(std::make_shared<DortaluneRing>());
  std::vector<float> mix(kFrames, 0.5f);
  std::vector<float> input(kFrames);
  double time = 0.0;
  for (auto _ : state) {
    handler.OnWriteMixedOutput(nullptr, 0.0, time, mix.data(), kBytes);
    handler.OnReadClientInput(nullptr, nullptr, 0.0, time, input.data(), kBytes);
    benchmark::DoNotOptimize(input.data());
    benchmark::ClobberMemory();
    time += kFrames;
  }
  PerFrame(state);
}
BENCHMARK(BM_HandlerWriteThenRead)->ComputeStatistics("min", Fastest);

void BM_MemcpyInThenOut(benchmark::State& state) {
  // A ring-sized buffer, walked like the ring, so both touch the same memory.
  std::vector<float> ring(262144);
  std::vector<float> mix(kFrames, 0.5f);
  std::vector<float> input(kFrames);
  size_t bytes = kBytes;
  benchmark::DoNotOptimize(bytes);
  size_t slot = 0;
  for (auto _ : state) {
    std::memcpy(ring.data() + slot, mix.data(), bytes);
    benchmark::ClobberMemory();
    std::memcpy(input.data(), ring.data() + slot, bytes);
    benchmark::DoNotOptimize(input.data());
    benchmark::ClobberMemory();
    slot = (slot + kFrames) & 262143;
  }
  PerFrame(state);
}
BENCHMARK(BM_MemcpyInThenOut)->ComputeStatistics("min", Fastest);

}  // namespace

BENCHMARK_MAIN();
