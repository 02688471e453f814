// The ring driven as the sink drives it: packets enqueued on one thread,
// blocks rendered on another, neither waiting for the other.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <ostream>
#include <thread>
#include <vector>

#include "sink/latest_audio_ring.h"

namespace dortalune {
namespace {

struct TwoThreadCase {
  std::int64_t capacity;
  int packetFrames;
  int packets;
  std::int64_t blockFrames;
};

void PrintTo(const TwoThreadCase& c, std::ostream* os) {
  *os << "capacity " << c.capacity << ", " << c.packets << " packets of " << c.packetFrames
      << ", blocks of " << c.blockFrames;
}

// What the render thread saw: the stored samples in the order they came out,
// judged on the fly, and how many of each kind.
struct RenderLog {
  std::uint64_t audio = 0;
  std::uint64_t silence = 0;
  std::uint64_t outOfOrder = 0;
  float last = 0.0f;

  void take(const std::vector<float>& block) {
    for (float v : block) {
      if (v == 0.0f) {
        ++silence;
        continue;
      }
      if (!(v > last)) ++outOfOrder;
      last = v;
      ++audio;
    }
  }
};

class LatestAudioRingThreadsTest : public ::testing::TestWithParam<TwoThreadCase> {};

TEST_P(LatestAudioRingThreadsTest, SamplesComeOutInOrderAndCountersAddUp) {
  const TwoThreadCase c = GetParam();
  LatestAudioRing ring(c.capacity);
  std::atomic<bool> producing{true};
  RenderLog log;

  std::thread renderer([&] {
    std::vector<float> block(static_cast<size_t>(c.blockFrames));
    while (producing.load(std::memory_order_acquire)) {
      ring.render(block.data(), c.blockFrames);
      log.take(block);
    }
  });

  // Samples are numbered from 1 (0 is silence); floats hold these exactly.
  std::vector<float> packet(static_cast<size_t>(c.packetFrames));
  float next = 1.0f;
  for (int p = 0; p < c.packets; ++p) {
    for (float& v : packet) v = next++;
    ring.enqueue(packet);
    if (p % 64 == 0) std::this_thread::yield();
  }
  producing.store(false, std::memory_order_release);
  renderer.join();

  const SinkStats mid = ring.stats();
  // Drain what is left from this thread: it must continue the same order.
  std::vector<float> rest(static_cast<size_t>(mid.pendingFrames));
  ring.render(rest.data(), mid.pendingFrames);
  log.take(rest);

  const SinkStats s = ring.stats();
  const auto accepted =
      static_cast<std::uint64_t>(c.packets) * static_cast<std::uint64_t>(c.packetFrames);
  EXPECT_EQ(log.outOfOrder, 0u);
  EXPECT_EQ(s.acceptedPackets, static_cast<std::uint64_t>(c.packets));
  EXPECT_EQ(mid.renderedFrames + mid.droppedFrames + static_cast<std::uint64_t>(mid.pendingFrames),
            accepted);
  EXPECT_EQ(s.renderedFrames + s.droppedFrames, accepted);
  EXPECT_EQ(s.pendingFrames, 0);
  EXPECT_EQ(s.renderedFrames, log.audio);
  EXPECT_EQ(s.underrunFrames, log.silence);
  // The newest sample is never dropped.
  EXPECT_EQ(log.last, next - 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Cases, LatestAudioRingThreadsTest,
                         ::testing::Values(TwoThreadCase{4800, 480, 4000, 512},
                                           TwoThreadCase{1000, 480, 4000, 512},
                                           TwoThreadCase{64, 7, 20000, 5},
                                           TwoThreadCase{4800, 4800, 300, 4096}));

}  // namespace
}  // namespace dortalune
