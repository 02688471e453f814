// The I/O callbacks of a device. The device calls them from its I/O
// operations, on the audio server's I/O thread and under the device's I/O
// lock. Byte counts are the cycle's frame count times the stream format's
// bytes per frame; sample times are the cycle's input time for input and its
// output time for output.
//
// Defaults: reading a client's input gives silence, the processing steps
// apply the stream's own processing (its volume, then its mute), and the
// write steps do nothing.
#ifndef KD_PLATFORM_ASPL_IOREQUESTHANDLER_HPP_
#define KD_PLATFORM_ASPL_IOREQUESTHANDLER_HPP_

#include <CoreAudio/CoreAudioTypes.h>

#include <memory>

namespace aspl {

class Client;
class Stream;

class IORequestHandler {
 public:
  virtual ~IORequestHandler() = default;

  // Fills `bytes` with the client's input for the block at `timestamp`.
  virtual void OnReadClientInput(const std::shared_ptr<Client>& client,
                                 const std::shared_ptr<Stream>& stream, Float64 zeroTimestamp,
                                 Float64 timestamp, void* bytes, UInt32 bytesCount);
  // Processes the client's input after it was read.
  virtual void OnProcessClientInput(const std::shared_ptr<Client>& client,
                                    const std::shared_ptr<Stream>& stream, Float64 zeroTimestamp,
                                    Float64 timestamp, Float32* frames, UInt32 frameCount,
                                    UInt32 channelCount);
  // Processes one client's output before it is mixed or written.
  virtual void OnProcessClientOutput(const std::shared_ptr<Client>& client,
                                     const std::shared_ptr<Stream>& stream, Float64 zeroTimestamp,
                                     Float64 timestamp, Float32* frames, UInt32 frameCount,
                                     UInt32 channelCount);
  // Takes one client's output when the device does not mix.
  virtual void OnWriteClientOutput(const std::shared_ptr<Client>& client,
                                   const std::shared_ptr<Stream>& stream, Float64 zeroTimestamp,
                                   Float64 timestamp, const void* bytes, UInt32 bytesCount);
  // Processes the mix of all clients' output.
  virtual void OnProcessMixedOutput(const std::shared_ptr<Stream>& stream, Float64 zeroTimestamp,
                                    Float64 timestamp, Float32* frames, UInt32 frameCount,
                                    UInt32 channelCount);
  // Takes the processed mix of all clients' output.
  virtual void OnWriteMixedOutput(const std::shared_ptr<Stream>& stream, Float64 zeroTimestamp,
                                  Float64 timestamp, const void* bytes, UInt32 bytesCount);
};

}  // namespace aspl

#endif  // KD_PLATFORM_ASPL_IOREQUESTHANDLER_HPP_
