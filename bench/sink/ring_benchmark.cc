// Throughput of the sink's latest-audio ring as the sink uses it: 480-sample
// packets enqueued on one thread while another renders 512-frame blocks, in
// frames per second, beside a plain memcpy of the same bytes.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "sink/latest_audio_ring.h"

namespace {

constexpr std::int64_t kCapacity = 4800;
constexpr std::size_t kPacketFrames = 480;
constexpr std::int64_t kBlockFrames = 512;

std::vector<float> Packet() {
  std::vector<float> packet(kPacketFrames);
  for (std::size_t i = 0; i < packet.size(); ++i) packet[i] = static_cast<float>(i) * 1e-3f;
  return packet;
}

// Enqueue on the benchmark thread, render on a second one that runs flat out.
void BM_RingEnqueueWithConcurrentRender(benchmark::State& state) {
  dortalune::LatestAudioRing ring(kCapacity);
  const std::vector<float> packet = Packet();
  std::atomic<bool> running{true};
  std::thread renderer([&] {
    std::vector<float> block(kBlockFrames);
    while (running.load(std::memory_order_relaxed)) {
      ring.render(block.data(), kBlockFrames);
      benchmark::DoNotOptimize(block.data());
    }
  });
  for (auto _ : state) {
    ring.enqueue(packet);
  }
  running.store(false, std::memory_order_relaxed);
  renderer.join();
  const dortalune::SinkStats s = ring.stats();
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kPacketFrames));
  state.counters["rendered_frames/s"] =
      benchmark::Counter(static_cast<double>(s.renderedFrames), benchmark::Counter::kIsRate);
  state.counters["dropped_share"] =
      static_cast<double>(s.droppedFrames) /
      static_cast<double>(state.iterations() * static_cast<std::int64_t>(kPacketFrames));
}
BENCHMARK(BM_RingEnqueueWithConcurrentRender)->UseRealTime();

// Both sides on one thread: one packet in, the same number of frames out.
void BM_RingEnqueueThenRender(benchmark::State& state) {
  dortalune::LatestAudioRing ring(kCapacity);
  const std::vector<float> packet = Packet();
  std::vector<float> block(kPacketFrames);
  for (auto _ : state) {
    ring.enqueue(packet);
    ring.render(block.data(), static_cast<std::int64_t>(kPacketFrames));
    benchmark::DoNotOptimize(block.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kPacketFrames));
}
BENCHMARK(BM_RingEnqueueThenRender);

// The floor: the packet's bytes copied into storage and out again.
void BM_MemcpyPacketInAndOut(benchmark::State& state) {
  const std::vector<float> packet = Packet();
  std::vector<float> storage(kCapacity);
  std::vector<float> block(kPacketFrames);
  for (auto _ : state) {
    std::memcpy(storage.data(), packet.data(), kPacketFrames * sizeof(float));
    benchmark::ClobberMemory();
    std::memcpy(block.data(), storage.data(), kPacketFrames * sizeof(float));
    benchmark::DoNotOptimize(block.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kPacketFrames));
}
BENCHMARK(BM_MemcpyPacketInAndOut);

// A single memcpy of one packet's bytes.
void BM_MemcpyPacket(benchmark::State& state) {
  const std::vector<float> packet = Packet();
  std::vector<float> storage(kCapacity);
  for (auto _ : state) {
    std::memcpy(storage.data(), packet.data(), kPacketFrames * sizeof(float));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kPacketFrames));
}
BENCHMARK(BM_MemcpyPacket);

}  // namespace

BENCHMARK_MAIN();
