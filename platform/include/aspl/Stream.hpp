// A stream of a device: its direction, first channel, format and latency,
// and its processing step (its volume control, then its mute control, when
// attached). An input stream reports the microphone terminal type, an output
// stream the speaker.
#ifndef KD_PLATFORM_ASPL_STREAM_HPP_
#define KD_PLATFORM_ASPL_STREAM_HPP_

#include <memory>

#include <aspl/MuteControl.hpp>
#include <aspl/Object.hpp>
#include <aspl/VolumeControl.hpp>

namespace aspl {

enum class Direction : UInt32 {
  Output = 0,
  Input = 1,
};

struct StreamParameters {
  aspl::Direction Direction = aspl::Direction::Output;
  UInt32 StartingChannel = 1;
  AudioStreamBasicDescription Format = {44100.0,
                                        kAudioFormatLinearPCM,
                                        kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked,
                                        8,
                                        1,
                                        8,
                                        2,
                                        32,
                                        0};
  UInt32 Latency = 0;
};

class Stream : public Object {
 public:
  Stream(std::shared_ptr<const Context> context, AudioObjectID owner,
         const StreamParameters& params = StreamParameters());

  aspl::Direction GetDirection() const { return params_.Direction; }
  AudioObjectPropertyScope GetScope() const;
  const AudioStreamBasicDescription& GetVirtualFormat() const { return params_.Format; }
  UInt32 GetTerminalType() const;

  void AttachVolumeControl(std::shared_ptr<VolumeControl> control);
  void AttachMuteControl(std::shared_ptr<MuteControl> control);

  // The attached volume, then the attached mute, on `frameCount` frames of
  // `channelCount` interleaved samples.
  void ApplyProcessing(Float32* frames, UInt32 frameCount, UInt32 channelCount) const;

 protected:
  std::optional<PropertyValue> GetPropertyValue(const AudioObjectPropertyAddress& address,
                                                UInt32 qualifier_size,
                                                const void* qualifier) const override;

 private:
  const StreamParameters params_;
  std::shared_ptr<VolumeControl> volume_;
  std::shared_ptr<MuteControl> mute_;
};

}  // namespace aspl

#endif  // KD_PLATFORM_ASPL_STREAM_HPP_
