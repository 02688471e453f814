/*
 * Carries samples from enqueue() through the ring to the unit's buffers, which sinkRenderCallback
 * fills by calling render(). create() constructs the sink and start() configures its unit step by
 * step, returning at the first failure. outputUnit links start() to the destructor: it is null
 * until a unit exists, which lets the destructor clean up after a start that stopped anywhere. The
 * unit keeps a bare pointer to the sink, so the object must not move or die while the unit runs;
 * heap allocation and the deleted copies keep its address fixed.
 */
#include "sink/dortalune_sink.h"

#include <algorithm>
#include <cstring>

#include "sink/audio_device_id.h"

namespace dortalune {
namespace {

// The unit's render callback: hands the cycle to the sink named by the
// context, which it does not own.
OSStatus sinkRenderCallback(void* inRefCon, AudioUnitRenderActionFlags* /*ioActionFlags*/,
                            const AudioTimeStamp* /*inTimeStamp*/, UInt32 /*inBusNumber*/,
                            UInt32 inNumberFrames, AudioBufferList* ioData) {
  auto* sink = static_cast<DortaluneSink*>(inRefCon);
  sink->render(static_cast<std::int64_t>(inNumberFrames), ioData);
  return noErr;
}

// What the sink supplies on the unit's input scope, the virtual microphone's
// own format: packed mono 32-bit float at the sink's rate.
constexpr AudioStreamBasicDescription DeviceSampleFormat = {
    DortaluneSink::sampleRate,                           // mSampleRate
    kAudioFormatLinearPCM,                               // mFormatID
    kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked,  // mFormatFlags
    4,                                                   // mBytesPerPacket
    1,                                                   // mFramesPerPacket
    4,                                                   // mBytesPerFrame
    1,                                                   // mChannelsPerFrame
    32,                                                  // mBitsPerChannel
    0,                                                   // mReserved
};

// The size sent is that of T, so the value must have the property's exact type; a narrower type in
// place of the UInt32 switches would send too few bytes.
template <typename T>
OSStatus setProperty(AudioUnit unit, AudioUnitPropertyID property, AudioUnitScope scope,
                     AudioUnitElement element, const T& value) {
  return AudioUnitSetProperty(unit, property, scope, element, &value,
                              static_cast<UInt32>(sizeof(T)));
}

}  // namespace

DortaluneSink::DortaluneSink() : ring(std::make_unique<LatestAudioRing>(ringCapacityFrames)) {}

Result<std::unique_ptr<DortaluneSink>, SinkError> DortaluneSink::create(
    std::string_view deviceUID) {
  // The constructor is private, out of reach of std::make_unique, so new is called here.
  std::unique_ptr<DortaluneSink> sink(new DortaluneSink());
  if (auto error = sink->start(deviceUID)) return *error;  // `sink` tears itself down
  return sink;
}

std::optional<SinkError> DortaluneSink::start(std::string_view deviceUID) {
  const AudioComponentDescription description{kAudioUnitType_Output, kAudioUnitSubType_HALOutput,
                                              kAudioUnitManufacturer_Apple, 0, 0};
  AudioComponent component = AudioComponentFindNext(nullptr, &description);
  if (component == nullptr) return SinkError::outputUnitUnavailable();

  AudioUnit unit = nullptr;
  const OSStatus created = AudioComponentInstanceNew(component, &unit);
  if (created != noErr) return SinkError::coreAudio(created, SinkOperation::createUnit);
  if (unit == nullptr) return SinkError::coreAudio(0, SinkOperation::createUnit);
  // Stored before the next step that can fail, so that the destructor finds the unit and disposes
  // of it on every later error return.
  outputUnit = unit;

  // Element 0 is the unit's output side and element 1 its input side. Both switches are set before
  // AudioUnitInitialize, as the unit requires.
  const UInt32 enable = 1;
  if (OSStatus s =
          setProperty(unit, kAudioOutputUnitProperty_EnableIO, kAudioUnitScope_Output, 0, enable)) {
    return SinkError::coreAudio(s, SinkOperation::enableOutput);
  }
  const UInt32 disable = 0;
  if (OSStatus s =
          setProperty(unit, kAudioOutputUnitProperty_EnableIO, kAudioUnitScope_Input, 1, disable)) {
    return SinkError::coreAudio(s, SinkOperation::disableInput);
  }

  auto device = audioDeviceID(deviceUID);
  if (!device.ok()) return device.error();
  const AudioDeviceID deviceID = device.value();
  if (OSStatus s = setProperty(unit, kAudioOutputUnitProperty_CurrentDevice, kAudioUnitScope_Global,
                               0, deviceID)) {
    return SinkError::coreAudio(s, SinkOperation::selectDevice);
  }

  if (OSStatus s = setProperty(unit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, 0,
                               DeviceSampleFormat)) {
    return SinkError::coreAudio(s, SinkOperation::setStreamFormat);
  }

  const AURenderCallbackStruct callback{sinkRenderCallback, this};
  if (OSStatus s = setProperty(unit, kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, 0,
                               callback)) {
    return SinkError::coreAudio(s, SinkOperation::installRenderCallback);
  }

  if (OSStatus s = AudioUnitInitialize(unit)) {
    return SinkError::coreAudio(s, SinkOperation::initializeUnit);
  }
  // Started last, because the render thread may call back before this returns and needs the format
  // and callback already in place.
  if (OSStatus s = AudioOutputUnitStart(unit)) {
    return SinkError::coreAudio(s, SinkOperation::startUnit);
  }
  return std::nullopt;
}

DortaluneSink::~DortaluneSink() {
  // outputUnit is still null when start() failed before a unit existed. The ring is a member, so
  // it is released after this body, once the unit is gone.
  if (outputUnit != nullptr) {
    AudioOutputUnitStop(outputUnit);
    AudioUnitUninitialize(outputUnit);
    AudioComponentInstanceDispose(outputUnit);
  }
}

void DortaluneSink::enqueue(std::span<const float> packet) {
  const auto n = static_cast<std::int64_t>(packet.size());
  // The limit equals the ring's capacity of 4800, so a packet passed on always fits whole, at most
  // pushing out older samples.
  if (n < 1 || n > maximumPacketFrames) return;
  ring->enqueue(packet);
}

SinkStats DortaluneSink::stats() const {
  return ring->stats();
}

OSStatus DortaluneSink::render(std::int64_t frameCount, AudioBufferList* audioBufferList) {
  if (audioBufferList == nullptr || audioBufferList->mNumberBuffers == 0) return noErr;
  AudioBuffer* buffers = audioBufferList->mBuffers;
  if (buffers[0].mData == nullptr) return noErr;
  // A frame is one 4-byte float, so a request for 512 frames with a 1024-byte buffer renders 256.
  const std::int64_t frames =
      std::min<std::int64_t>(frameCount, static_cast<std::int64_t>(buffers[0].mDataByteSize / 4));
  if (frames < 1) return noErr;
  ring->render(static_cast<float*>(buffers[0].mData), frames);
  const auto bytes = static_cast<std::size_t>(frames) * 4;
  for (UInt32 i = 1; i < audioBufferList->mNumberBuffers; ++i) {
    if (buffers[i].mData == nullptr) continue;
    // All-zero bytes are silence in float samples. Each buffer is also held to its own size: after
    // 256 frames, one of 600 bytes gets 600 zeros, not 1024.
    std::memset(buffers[i].mData, 0, std::min<std::size_t>(bytes, buffers[i].mDataByteSize));
  }
  return noErr;
}

}  // namespace dortalune
