/*
 * Keeps a volume as an integer raw step and applies the matching gain to audio samples. The scalar
 * setter converts to decibels, the decibel setter to a raw step, and SetRawValue limits that step
 * and recomputes the linear gain cached in scalar_. ApplyProcessing reads only this cached gain,
 * so the audio path takes no lock and computes no power.
 */
#include <algorithm>
#include <cmath>

#include <aspl/VolumeControl.hpp>

namespace aspl {
namespace {

// The ratio is one of amplitude, hence the 20: 0 dB gives 1.0 and -20 dB gives 0.1.
Float32 GainOfDecibels(Float32 decibels) {
  return std::pow(10.0f, decibels / 20.0f);
}

}  // namespace

VolumeControl::VolumeControl(std::shared_ptr<const Context> context,
                             const VolumeControlParameters& params)
    : Control(std::move(context), kAudioVolumeControlClassID, kAudioLevelControlClassID,
              params.Scope, params.Element),
      params_(params),
      raw_(params.MaxRawValue),
      scalar_(1.0f) {
  // Derives scalar_ from the loudest step; the initial 1.0 fits only a maximum of 0 dB.
  SetRawValue(params.MaxRawValue);
}

Float32 VolumeControl::GetDecibelValue() const {
  const SInt32 span = params_.MaxRawValue - params_.MinRawValue;
  // Avoids a division by zero when the raw range has a single step.
  if (span <= 0) return params_.MaxDecibelValue;
  const Float32 position =
      static_cast<Float32>(raw_.load() - params_.MinRawValue) / static_cast<Float32>(span);
  return params_.MinDecibelValue + position * (params_.MaxDecibelValue - params_.MinDecibelValue);
}

AudioValueRange VolumeControl::GetDecibelRange() const {
  return {static_cast<Float64>(params_.MinDecibelValue),
          static_cast<Float64>(params_.MaxDecibelValue)};
}

void VolumeControl::SetRawValue(SInt32 raw) {
  raw_.store(std::clamp(raw, params_.MinRawValue, params_.MaxRawValue));
  scalar_.store(GainOfDecibels(GetDecibelValue()));
}

// Rounds to the nearest raw step. With -60..0 dB over raw 0..100, -6.02 dB is position 0.8997,
// becomes step 90 and reads back as -6 dB. NaN or an empty decibel range leaves the volume
// unchanged.
void VolumeControl::SetDecibelValue(Float32 decibels) {
  const Float32 db_span = params_.MaxDecibelValue - params_.MinDecibelValue;
  if (std::isnan(decibels) || db_span <= 0.0f) return;
  decibels = std::clamp(decibels, params_.MinDecibelValue, params_.MaxDecibelValue);
  const Float32 position = (decibels - params_.MinDecibelValue) / db_span;
  const Float32 raw_span = static_cast<Float32>(params_.MaxRawValue - params_.MinRawValue);
  SetRawValue(params_.MinRawValue + static_cast<SInt32>(std::lround(position * raw_span)));
}

void VolumeControl::SetScalarValue(Float32 scalar) {
  if (std::isnan(scalar)) return;
  // A scalar of 0.5 is about -6.02 dB. Negative values need the test, because their logarithm is
  // NaN, which SetDecibelValue ignores.
  SetDecibelValue(scalar <= 0.0f ? params_.MinDecibelValue : 20.0f * std::log10(scalar));
}

void VolumeControl::ApplyProcessing(Float32* frames, UInt32 frameCount, UInt32 channelCount) const {
  if (frames == nullptr) return;
  const Float32 gain = scalar_.load(std::memory_order_relaxed);
  // Widened before the multiplication, so the product does not wrap at 32 bits.
  const size_t samples = static_cast<size_t>(frameCount) * channelCount;
  for (size_t i = 0; i < samples; ++i) {
    const Float32 sample = frames[i] * gain;
    // NaN is tested separately because std::clamp lets it through; infinities end at -1 or 1.
    frames[i] = std::isnan(sample) ? 0.0f : std::clamp(sample, -1.0f, 1.0f);
  }
}

std::optional<PropertyValue> VolumeControl::GetPropertyValue(
    const AudioObjectPropertyAddress& address, UInt32 qualifier_size, const void* qualifier) const {
  switch (address.mSelector) {
    case kAudioLevelControlPropertyScalarValue:
      return GetScalarValue();
    case kAudioLevelControlPropertyDecibelValue:
      return GetDecibelValue();
    case kAudioLevelControlPropertyDecibelRange:
      return GetDecibelRange();
    default:
      return Control::GetPropertyValue(address, qualifier_size, qualifier);
  }
}

bool VolumeControl::IsSettable(const AudioObjectPropertyAddress& address) const {
  return address.mSelector == kAudioLevelControlPropertyScalarValue ||
         address.mSelector == kAudioLevelControlPropertyDecibelValue;
}

OSStatus VolumeControl::SetPropertyValue(const AudioObjectPropertyAddress& address, UInt32 in_size,
                                         const void* in_data) {
  const std::optional<Float32> value = ReadValue<Float32>(in_size, in_data);
  if (!value) return kAudioHardwareBadPropertySizeError;
  if (address.mSelector == kAudioLevelControlPropertyScalarValue) {
    SetScalarValue(*value);
  } else {
    SetDecibelValue(*value);
  }
  // One write moves both views of the volume, so both are announced.
  NotifyPropertiesChanged(
      {kAudioLevelControlPropertyScalarValue, kAudioLevelControlPropertyDecibelValue});
  return kAudioHardwareNoError;
}

}  // namespace aspl
