// The sink's one queue of audio: a fixed number of mono 32-bit float samples
// that always keeps the latest audio.
//
// One thread enqueues packets, another renders blocks; neither ever waits for
// data or for space. A packet that does not fit drops the oldest stored
// samples (counted as dropped); a render that finds too few samples writes
// silence for the shortfall (counted as underrun). Of a packet longer than the
// capacity only its last `capacity` samples are kept; the samples cut from its
// front are counted nowhere. Samples come out exactly as they went in.
//
// A single non-recursive lock guards everything, so each enqueue, render and
// snapshot is atomic with respect to the others. The storage is allocated once,
// at construction; enqueue and render allocate nothing. The counters only grow.
#ifndef DORTALUNE_SINK_LATEST_AUDIO_RING_H_
#define DORTALUNE_SINK_LATEST_AUDIO_RING_H_

#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

#include "sink/sink_stats.h"

namespace dortalune {

class LatestAudioRing {
 public:
  // A ring of `capacity` samples, or of 1 sample when `capacity` is below 1.
  explicit LatestAudioRing(std::int64_t capacity);
  LatestAudioRing(const LatestAudioRing&) = delete;
  LatestAudioRing& operator=(const LatestAudioRing&) = delete;

  // Stores the packet's samples (its last `capacity` ones when it is longer),
  // dropping as many of the oldest stored samples as needed to make room. An
  // empty packet changes nothing and is not counted.
  void enqueue(std::span<const float> packet);

  // Writes exactly `frameCount` samples to `destination`: the oldest stored
  // samples first, then silence for whatever is missing. A `frameCount` of 0
  // or below changes nothing.
  void render(float* destination, std::int64_t frameCount);

  // The counters and the number of stored samples, all of one moment.
  SinkStats stats() const;

 private:
  mutable std::mutex lock;
  std::vector<float> samples;   // fixed length: the capacity
  std::int64_t readIndex = 0;   // slot of the oldest stored sample
  std::int64_t writeIndex = 0;  // slot the next stored sample goes to
  std::int64_t count = 0;       // number of samples stored
  std::uint64_t acceptedPackets = 0;
  std::uint64_t renderedFrames = 0;
  std::uint64_t droppedFrames = 0;
  std::uint64_t underrunFrames = 0;
};

}  // namespace dortalune

#endif  // DORTALUNE_SINK_LATEST_AUDIO_RING_H_
