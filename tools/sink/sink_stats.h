// The sink's counters of one moment, as a plain value: what the ring has
// accepted, rendered, dropped and filled with silence, and what it still
// holds. A snapshot never changes after it is taken.
#ifndef DORTALUNE_SINK_SINK_STATS_H_
#define DORTALUNE_SINK_SINK_STATS_H_

#include <cstdint>

namespace dortalune {

struct SinkStats {
  std::uint64_t acceptedPackets = 0;  // packets stored by the ring
  std::uint64_t renderedFrames = 0;   // stored samples copied out by renders
  std::uint64_t droppedFrames = 0;    // stored samples discarded, oldest first
  std::int64_t pendingFrames = 0;     // samples stored and not yet rendered
  std::uint64_t underrunFrames = 0;   // silent samples rendered for lack of audio

  friend bool operator==(const SinkStats&, const SinkStats&) = default;
};

}  // namespace dortalune

#endif  // DORTALUNE_SINK_SINK_STATS_H_
