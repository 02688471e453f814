// The loopback ring of the virtual microphone: the last kRingFrames samples
// written to the device's output, each at the slot of its sample time
// (sample time AND kRingIndexMask).
//
// One writer, any number of readers, no lock: every slot is read and written
// whole with relaxed atomic access, and the writer publishes writePosition
// (one past the newest sample time written) with release ordering after its
// slot stores, so a reader that loads the position with acquire ordering
// sees every slot of that write. The ring keeps no read position and no
// per-client state.
//
// Internal to the driver module (anonymous namespace); only the module's own
// source and its tests include this header.
#ifndef KD_DRIVER_DORTALUNE_RING_H_
#define KD_DRIVER_DORTALUNE_RING_H_

#include <atomic>
#include <cstdint>
#include <memory>

namespace {

constexpr std::int64_t kRingFrames = 262144;
constexpr std::int64_t kRingIndexMask = kRingFrames - 1;

struct DortaluneRing {
  // Allocates the slots once, every one 0.0, with the position at 0.
  DortaluneRing() : samples(new std::atomic<float>[kRingFrames]) {
    for (std::int64_t i = 0; i < kRingFrames; ++i) {
      samples[static_cast<std::size_t>(i)].store(0.0f, std::memory_order_relaxed);
    }
  }

  std::unique_ptr<std::atomic<float>[]> samples;
  std::atomic<std::int64_t> writePosition{0};
};

}  // namespace

#endif  // KD_DRIVER_DORTALUNE_RING_H_
