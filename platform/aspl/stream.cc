/*
 * Describes one audio stream to the system and runs its samples through the attached volume and
 * mute controls. The direction in the parameters decides both the scope and the terminal type. The
 * controls are optional and are attached after construction.
 */
#include <aspl/Stream.hpp>

namespace aspl {

Stream::Stream(std::shared_ptr<const Context> context, AudioObjectID owner,
               const StreamParameters& params)
    : Object(std::move(context), kAudioStreamClassID, kAudioObjectClassID), params_(params) {
  SetOwner(owner);
}

AudioObjectPropertyScope Stream::GetScope() const {
  return params_.Direction == Direction::Input ? kAudioObjectPropertyScopeInput
                                               : kAudioObjectPropertyScopeOutput;
}

UInt32 Stream::GetTerminalType() const {
  return params_.Direction == Direction::Input ? kAudioStreamTerminalTypeMicrophone
                                               : kAudioStreamTerminalTypeSpeaker;
}

// Replaces a control attached earlier. A null pointer detaches it, and ApplyProcessing then skips
// that stage.
void Stream::AttachVolumeControl(std::shared_ptr<VolumeControl> control) {
  volume_ = std::move(control);
}

void Stream::AttachMuteControl(std::shared_ptr<MuteControl> control) {
  mute_ = std::move(control);
}

void Stream::ApplyProcessing(Float32* frames, UInt32 frameCount, UInt32 channelCount) const {
  // Volume works in place and comes first, so the mute control receives samples already scaled and
  // limited to -1..1.
  if (volume_) volume_->ApplyProcessing(frames, frameCount, channelCount);
  if (mute_) mute_->ApplyProcessing(frames, frameCount, channelCount);
}

std::optional<PropertyValue> Stream::GetPropertyValue(const AudioObjectPropertyAddress& address,
                                                      UInt32 qualifier_size,
                                                      const void* qualifier) const {
  switch (address.mSelector) {
    case kAudioStreamPropertyIsActive:
      // A constant: the stream reports itself active whether or not I/O is running.
      return UInt32{1};
    case kAudioStreamPropertyDirection:
      return static_cast<UInt32>(params_.Direction);
    case kAudioStreamPropertyTerminalType:
      return GetTerminalType();
    case kAudioStreamPropertyStartingChannel:
      return params_.StartingChannel;
    case kAudioStreamPropertyLatency:
      return params_.Latency;
    // Both selectors return the same format, so no conversion between the virtual and the physical
    // side is announced.
    case kAudioStreamPropertyVirtualFormat:
    case kAudioStreamPropertyPhysicalFormat:
      return params_.Format;
    default:
      return Object::GetPropertyValue(address, qualifier_size, qualifier);
  }
}

}  // namespace aspl
