// A client of the simulated audio server that records a device's input
// stream, as an application recording from the device would. Only tests,
// benchmarks and the simulation itself include this.
//
// While it exists, the client is one of the device's clients with its I/O
// started, and every I/O cycle that an output unit runs on the device is
// followed by an input cycle for this client at the same sample time (the
// driver's read-input, then its process-input), whose samples the client
// keeps. So a device that loops its output back into its input records
// exactly what was played into it.
//
// With DORTALUNE_SIM_RECORD_FILE set, a spawned program's simulated system
// opens such a client on the virtual microphone (UID
// "com.dortalune.audio.virtualmic") when its first output unit starts, and writes what it records
// to that file as raw little-endian 32-bit floats (the file is created or emptied first).
#ifndef KD_PLATFORM_SIM_RECORDING_CLIENT_H_
#define KD_PLATFORM_SIM_RECORDING_CLIENT_H_

#include <CoreAudio/AudioHardwareBase.h>

#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace sim {

class RecordingClient {
 public:
  // Receives each recorded block on the thread that ran the cycle.
  using BlockSink = std::function<void(std::span<const Float32>)>;

  // Joins `device` of the shared plug-in host as a client and starts its
  // I/O. Nothing when the device belongs to no plug-in or will not start.
  // Without a block sink, the samples are kept for Take.
  static std::unique_ptr<RecordingClient> Open(AudioObjectID device, BlockSink sink = nullptr);
  // Stops its I/O and leaves the device.
  ~RecordingClient();
  RecordingClient(const RecordingClient&) = delete;
  RecordingClient& operator=(const RecordingClient&) = delete;

  // The samples recorded since the last Take (kept samples only).
  std::vector<Float32> Take();

  // Called by the output unit after each of its cycles on `device`: every
  // client of that device records the cycle's block. Allocates only when a
  // block is larger than any before.
  static void RecordCycle(AudioObjectID device, Float64 sample_time, UInt32 frames);

 private:
  RecordingClient(AudioObjectID device, UInt32 client_id, BlockSink sink);
  void Record(Float64 sample_time, UInt32 frames);

  AudioObjectID device_;
  UInt32 client_id_;
  BlockSink sink_;
  std::vector<Float32> block_;
  std::mutex kept_mutex_;
  std::vector<Float32> kept_;
};

// Starts the recording asked for by DORTALUNE_SIM_RECORD_FILE, once per
// process; later calls do nothing.
void StartEnvironmentRecording();

}  // namespace sim

#endif  // KD_PLATFORM_SIM_RECORDING_CLIENT_H_
