/*
 * Keeps one atomic mute flag that property calls set and audio processing reads. A host write
 * comes through Object::SetPropertyData to SetPropertyValue, which stores the flag and notifies
 * the host; ApplyProcessing then zeroes buffers while it is set.
 */
#include <cstring>

#include <aspl/MuteControl.hpp>

namespace aspl {

MuteControl::MuteControl(std::shared_ptr<const Context> context,
                         const MuteControlParameters& params)
    : Control(std::move(context), kAudioMuteControlClassID, kAudioBooleanControlClassID,
              params.Scope, params.Element) {}

void MuteControl::SetIsMuted(bool muted) {
  muted_.store(muted);
}

void MuteControl::ApplyProcessing(Float32* frames, UInt32 frameCount, UInt32 channelCount) const {
  if (frames == nullptr || !muted_.load(std::memory_order_relaxed)) return;
  // Widened before multiplying so the product is not cut to 32 bits; 512 frames of 2 channels
  // clear 4096 bytes.
  std::memset(frames, 0, static_cast<size_t>(frameCount) * channelCount * sizeof(Float32));
}

std::optional<PropertyValue> MuteControl::GetPropertyValue(
    const AudioObjectPropertyAddress& address, UInt32 qualifier_size, const void* qualifier) const {
  if (address.mSelector == kAudioBooleanControlPropertyValue) {
    return UInt32{GetIsMuted() ? 1u : 0u};
  }
  return Control::GetPropertyValue(address, qualifier_size, qualifier);
}

bool MuteControl::IsSettable(const AudioObjectPropertyAddress& address) const {
  return address.mSelector == kAudioBooleanControlPropertyValue;
}

// The address can be ignored because IsSettable admits a single selector.
OSStatus MuteControl::SetPropertyValue(const AudioObjectPropertyAddress&, UInt32 in_size,
                                       const void* in_data) {
  const std::optional<UInt32> value = ReadValue<UInt32>(in_size, in_data);
  if (!value) return kAudioHardwareBadPropertySizeError;
  // Stored before notifying, so a host that reads back at once sees the new value.
  SetIsMuted(*value != 0);
  NotifyPropertiesChanged({kAudioBooleanControlPropertyValue});
  return kAudioHardwareNoError;
}

}  // namespace aspl
