// The sink: the latest-audio ring joined to one audio device through the
// system's HAL output unit.
//
// Setting up creates the unit, enables output and disables input, makes the
// device with the requested UID the unit's current device, declares mono
// 48 kHz 32-bit float as the format it supplies, installs the render callback
// and starts the unit. From then on the unit's render thread asks for audio
// once per I/O cycle and gets the ring's stored audio first, silence for any
// shortfall. When a step fails, the partly built sink is torn down at once
// (a created unit is stopped, uninitialised and disposed, whatever state it
// reached) and the step's error is returned; nothing is retried.
//
// Threads: the owner's thread sets up, enqueues, takes statistics and tears
// down; the unit's render thread only renders. They share nothing but the
// ring, under its lock. Teardown stops the unit before anything else and
// relies on the stop returning only when no render is running and none will
// follow; only then is the ring released.
#ifndef DORTALUNE_SINK_DORTALUNE_SINK_H_
#define DORTALUNE_SINK_DORTALUNE_SINK_H_

#include <AudioToolbox/AudioToolbox.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "common/result.h"
#include "sink/latest_audio_ring.h"
#include "sink/sink_error.h"
#include "sink/sink_stats.h"

namespace dortalune {

class DortaluneSink {
 public:
  // The rate of the samples the sink supplies.
  static constexpr double sampleRate = 48000.0;
  // The most samples one packet may carry (100 ms).
  static constexpr std::int64_t maximumPacketFrames = 4800;
  // The ring's capacity (100 ms).
  static constexpr std::int64_t ringCapacityFrames = 4800;

  // A running sink playing into the device whose UID is `deviceUID`, or the
  // error of the first step that failed.
  static Result<std::unique_ptr<DortaluneSink>, SinkError> create(std::string_view deviceUID);

  // Stops, uninitialises and disposes of the unit (ignoring their statuses),
  // then releases the ring; stored samples are not played.
  ~DortaluneSink();
  DortaluneSink(const DortaluneSink&) = delete;
  DortaluneSink& operator=(const DortaluneSink&) = delete;

  // Stores a packet of 1 to maximumPacketFrames samples; any other packet is
  // ignored, silently and without being counted.
  void enqueue(std::span<const float> packet);

  // The ring's counters of one moment.
  SinkStats stats() const;

  // Fills the unit's buffers for one cycle: the first buffer gets the smaller
  // of `frameCount` and its own room in frames, taken from the ring (stored
  // audio, then silence); each further buffer gets as many bytes of silence.
  // Without a usable first buffer nothing is written and the ring is not
  // touched. Never changes a byte size, never writes past the frames
  // rendered, never sets an action flag. Always returns 0.
  OSStatus render(std::int64_t frameCount, AudioBufferList* audioBufferList);

 private:
  DortaluneSink();
  // Steps 2 to 12 of setting up; the caller tears down on failure.
  std::optional<SinkError> start(std::string_view deviceUID);

  const std::unique_ptr<LatestAudioRing> ring;
  AudioUnit outputUnit = nullptr;
};

}  // namespace dortalune

#endif  // DORTALUNE_SINK_DORTALUNE_SINK_H_
