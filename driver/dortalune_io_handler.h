// The I/O handler of the virtual microphone: the device's mixed output goes
// into the loopback ring at its output sample time, and each client's input
// is served from the ring at its input sample time.
//
// A block is served only when it lies wholly within the last kRingFrames
// sample times before the ring's write position; otherwise the client gets
// silence for the whole block, never part of it. Sample times are rounded to
// the nearest frame, halves away from zero. Both callbacks ignore a null
// buffer, fewer than 4 bytes, and a sample time that is negative after
// rounding, not finite, beyond the signed 64-bit range, or so large that
// the block's end would overflow it; 1 to 3 bytes beyond the last whole
// frame are left untouched. Nothing here allocates, locks or fails.
//
// Internal to the driver module (anonymous namespace); only the module's own
// source and its tests include this header.
#ifndef KD_DRIVER_DORTALUNE_IO_HANDLER_H_
#define KD_DRIVER_DORTALUNE_IO_HANDLER_H_

#include <aspl/Driver.hpp>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>

#include "dortalune_ring.h"

namespace {

class DortaluneIOHandler : public aspl::IORequestHandler, public aspl::ControlRequestHandler {
 public:
  explicit DortaluneIOHandler(std::shared_ptr<DortaluneRing> theRing) : ring(std::move(theRing)) {}

  void OnWriteMixedOutput(const std::shared_ptr<aspl::Stream>&, Float64, Float64 timestamp,
                          const void* bytes, UInt32 bytesCount) override {
    if (bytes == nullptr || bytesCount == 0) return;
    const std::int64_t frames = bytesCount / 4;
    const std::optional<std::int64_t> start = blockStart(timestamp, frames);
    if (!start || frames == 0) return;
    const auto* source = static_cast<const unsigned char*>(bytes);
    std::int64_t done = 0;
    while (done < frames) {
      const std::int64_t slot = (*start + done) & kRingIndexMask;
      const std::int64_t run = std::min(frames - done, kRingFrames - slot);
      std::atomic<float>* target = &ring->samples[static_cast<std::size_t>(slot)];
      const unsigned char* from = source + done * 4;
      // One relaxed store per slot bounds this loop; unrolling keeps it there.
#pragma GCC unroll 8
      for (std::int64_t i = 0; i < run; ++i) {
        float sample;
        std::memcpy(&sample, from + i * 4, sizeof sample);
        target[i].store(sample, std::memory_order_relaxed);
      }
      done += run;
    }
    ring->writePosition.store(*start + frames, std::memory_order_release);
  }

  void OnReadClientInput(const std::shared_ptr<aspl::Client>&, const std::shared_ptr<aspl::Stream>&,
                         Float64, Float64 timestamp, void* bytes, UInt32 bytesCount) override {
    if (bytes == nullptr || bytesCount == 0) return;
    const std::int64_t frames = bytesCount / 4;
    const std::optional<std::int64_t> start = blockStart(timestamp, frames);
    if (!start || frames == 0) return;
    auto* destination = static_cast<unsigned char*>(bytes);
    const std::int64_t position = ring->writePosition.load(std::memory_order_acquire);
    if (position < 1 || *start + frames > position || *start < position - kRingFrames) {
      std::memset(destination, 0, static_cast<std::size_t>(frames) * 4);
      return;
    }
    std::int64_t done = 0;
    while (done < frames) {
      const std::int64_t slot = (*start + done) & kRingIndexMask;
      const std::int64_t run = std::min(frames - done, kRingFrames - slot);
      const std::atomic<float>* source = &ring->samples[static_cast<std::size_t>(slot)];
      unsigned char* to = destination + done * 4;
      // Each slot is loaded on its own; two samples leave in one store, as
      // the client's buffer is ordinary memory.
      std::int64_t i = 0;
#pragma GCC unroll 8
      for (; i + 2 <= run; i += 2) {
        const std::uint64_t pair = pairOf(source[i].load(std::memory_order_relaxed),
                                          source[i + 1].load(std::memory_order_relaxed));
        std::memcpy(to + i * 4, &pair, sizeof pair);
      }
      if (i < run) {
        const float sample = source[i].load(std::memory_order_relaxed);
        std::memcpy(to + i * 4, &sample, sizeof sample);
      }
      done += run;
    }
  }

 private:
  // The block's first sample time: `timestamp` rounded half away from zero.
  // Absent when that is negative, not finite, outside the signed 64-bit
  // range, or when start + frames would overflow.
  static std::optional<std::int64_t> blockStart(Float64 timestamp, std::int64_t frames) {
    if (!std::isfinite(timestamp)) return std::nullopt;
    const Float64 rounded = std::round(timestamp);
    // 2^63 is the first value past the signed 64-bit range.
    if (rounded < 0.0 || rounded >= 9223372036854775808.0) return std::nullopt;
    const auto start = static_cast<std::int64_t>(rounded);
    if (start > std::numeric_limits<std::int64_t>::max() - frames) return std::nullopt;
    return start;
  }

  // Two samples as they lie side by side in memory, `first` at the lower
  // address.
  static std::uint64_t pairOf(float first, float second) {
    const std::uint64_t first_bits = std::bit_cast<std::uint32_t>(first);
    const std::uint64_t second_bits = std::bit_cast<std::uint32_t>(second);
    if constexpr (std::endian::native == std::endian::little) {
      return first_bits | second_bits << 32;
    } else {
      return first_bits << 32 | second_bits;
    }
  }

  const std::shared_ptr<DortaluneRing> ring;
};

}  // namespace

#endif  // KD_DRIVER_DORTALUNE_IO_HANDLER_H_
