// A volume control of one scope. Its raw value moves in a raw range that
// maps linearly onto a decibel range; its scalar is the linear gain of that
// decibel value. The processing step multiplies each sample by the scalar
// and limits the result to -1.0 .. 1.0; a sample that is not a number comes
// out as silence.
#ifndef KD_PLATFORM_ASPL_VOLUMECONTROL_HPP_
#define KD_PLATFORM_ASPL_VOLUMECONTROL_HPP_

#include <atomic>

#include <aspl/Control.hpp>

namespace aspl {

struct VolumeControlParameters {
  AudioObjectPropertyScope Scope = kAudioObjectPropertyScopeOutput;
  AudioObjectPropertyElement Element = kAudioObjectPropertyElementMain;
  SInt32 MinRawValue = 0;
  SInt32 MaxRawValue = 96;
  Float32 MinDecibelValue = -96.0f;
  Float32 MaxDecibelValue = 0.0f;
};

class VolumeControl : public Control {
 public:
  // Starts at the top of the raw range.
  VolumeControl(std::shared_ptr<const Context> context,
                const VolumeControlParameters& params = VolumeControlParameters());

  Float32 GetDecibelValue() const;
  Float32 GetScalarValue() const { return scalar_.load(); }
  AudioValueRange GetDecibelRange() const;

  // Both clamp to the range and round to the nearest raw value.
  void SetDecibelValue(Float32 decibels);
  void SetScalarValue(Float32 scalar);

  void ApplyProcessing(Float32* frames, UInt32 frameCount, UInt32 channelCount) const;

 protected:
  std::optional<PropertyValue> GetPropertyValue(const AudioObjectPropertyAddress& address,
                                                UInt32 qualifier_size,
                                                const void* qualifier) const override;
  bool IsSettable(const AudioObjectPropertyAddress& address) const override;
  OSStatus SetPropertyValue(const AudioObjectPropertyAddress& address, UInt32 in_size,
                            const void* in_data) override;

 private:
  void SetRawValue(SInt32 raw);

  const VolumeControlParameters params_;
  std::atomic<SInt32> raw_;
  std::atomic<Float32> scalar_;
};

}  // namespace aspl

#endif  // KD_PLATFORM_ASPL_VOLUMECONTROL_HPP_
