// A mute control of one scope. The processing step writes zeros while it is
// muted.
#ifndef KD_PLATFORM_ASPL_MUTECONTROL_HPP_
#define KD_PLATFORM_ASPL_MUTECONTROL_HPP_

#include <atomic>

#include <aspl/Control.hpp>

namespace aspl {

struct MuteControlParameters {
  // Control keeps the scope and element const, so they can't change after construction; a control
  // for an input stream needs the input scope set here.
  AudioObjectPropertyScope Scope = kAudioObjectPropertyScopeOutput;
  AudioObjectPropertyElement Element = kAudioObjectPropertyElementMain;
};

class MuteControl : public Control {
 public:
  // Starts unmuted.
  MuteControl(std::shared_ptr<const Context> context,
              const MuteControlParameters& params = MuteControlParameters());

  bool GetIsMuted() const { return muted_.load(); }
  void SetIsMuted(bool muted);

  // Expects interleaved samples: 512 frames of 2 channels are 1024 floats. Stream runs this after
  // the volume step.
  void ApplyProcessing(Float32* frames, UInt32 frameCount, UInt32 channelCount) const;

 protected:
  // Selectors not answered here must go on to Control, or the scope and element properties would
  // seem absent.
  std::optional<PropertyValue> GetPropertyValue(const AudioObjectPropertyAddress& address,
                                                UInt32 qualifier_size,
                                                const void* qualifier) const override;
  bool IsSettable(const AudioObjectPropertyAddress& address) const override;
  OSStatus SetPropertyValue(const AudioObjectPropertyAddress& address, UInt32 in_size,
                            const void* in_data) override;

 private:
  // Atomic because the I/O thread can read it while a property call sets it.
  std::atomic<bool> muted_{false};
};

}  // namespace aspl

#endif  // KD_PLATFORM_ASPL_MUTECONTROL_HPP_
