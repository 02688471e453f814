/*
 * Keeps the newest samples in a fixed circular buffer: enqueue() pushes out the oldest audio when
 * space runs short, and render() drains in order and pads with zeros. The indices, count and
 * counters are shared between callers and touched only under the lock. Equal indices can mean full
 * or empty, and count tells which.
 */
#include "sink/latest_audio_ring.h"

#include <algorithm>
#include <cstddef>

namespace dortalune {

// At least one slot is kept, so the modulo by capacity never divides by zero.
LatestAudioRing::LatestAudioRing(std::int64_t capacity)
    : samples(static_cast<std::size_t>(std::max<std::int64_t>(capacity, 1)), 0.0f) {}

void LatestAudioRing::enqueue(std::span<const float> packet) {
  if (packet.empty()) return;
  const std::lock_guard<std::mutex> guard(lock);
  const std::int64_t capacity = std::ssize(samples);
  const std::int64_t n = std::ssize(packet);
  const std::int64_t start = n > capacity ? n - capacity : 0;
  const std::int64_t m = n - start;

  // With capacity 4800, count 4000 and m 1000, overflow is 200: the oldest 200 samples are
  // skipped, count falls to 3800, and the new samples bring it back to 4800.
  const std::int64_t overflow = count + m - capacity;
  if (overflow > 0) {
    readIndex = (readIndex + overflow) % capacity;
    count -= overflow;
    droppedFrames += static_cast<std::uint64_t>(overflow);
  }

  // The m samples go to writeIndex onward, wrapping once at most.
  const float* from = packet.data() + start;
  const std::int64_t first = std::min(m, capacity - writeIndex);
  std::copy_n(from, first, samples.data() + writeIndex);
  std::copy_n(from + first, m - first, samples.data());
  writeIndex = (writeIndex + m) % capacity;

  count += m;
  acceptedPackets += 1;
}

void LatestAudioRing::render(float* destination, std::int64_t frameCount) {
  if (frameCount <= 0) return;
  const std::lock_guard<std::mutex> guard(lock);
  const std::int64_t capacity = std::ssize(samples);
  const std::int64_t k = std::min(count, frameCount);

  const std::int64_t first = std::min(k, capacity - readIndex);
  std::copy_n(samples.data() + readIndex, first, destination);
  std::copy_n(samples.data(), k - first, destination + first);
  readIndex += k;
  // One subtraction is enough, since readIndex was below capacity and k is at most capacity.
  if (readIndex >= capacity) readIndex -= capacity;

  count -= k;
  renderedFrames += static_cast<std::uint64_t>(k);
  if (k < frameCount) {
    underrunFrames += static_cast<std::uint64_t>(frameCount - k);
    std::fill(destination + k, destination + frameCount, 0.0f);
  }
}

SinkStats LatestAudioRing::stats() const {
  const std::lock_guard<std::mutex> guard(lock);
  return SinkStats{acceptedPackets, renderedFrames, droppedFrames, count, underrunFrames};
}

}  // namespace dortalune
