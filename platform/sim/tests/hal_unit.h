// A HAL output unit set up the way an output client of the simulation sets
// one up, for the tests of the simulated toolbox.
#ifndef KD_PLATFORM_SIM_TESTS_HAL_UNIT_H_
#define KD_PLATFORM_SIM_TESTS_HAL_UNIT_H_

#include <AudioToolbox/AudioToolbox.h>
#include <gtest/gtest.h>

namespace sim::testing {

inline const AudioComponentDescription kHALDescription{
    kAudioUnitType_Output, kAudioUnitSubType_HALOutput, kAudioUnitManufacturer_Apple, 0, 0};

// What the simulated devices carry: packed 32-bit float mono at 48 kHz.
inline AudioStreamBasicDescription MonoFloatFormat() {
  AudioStreamBasicDescription format{};
  format.mSampleRate = 48000.0;
  format.mFormatID = kAudioFormatLinearPCM;
  format.mFormatFlags = kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked;
  format.mBytesPerPacket = 4;
  format.mFramesPerPacket = 1;
  format.mBytesPerFrame = 4;
  format.mChannelsPerFrame = 1;
  format.mBitsPerChannel = 32;
  return format;
}

// A new unit with output enabled and input disabled, playing into `device` in
// MonoFloatFormat and rendering through `proc` with `context`, initialised
// and not started. Null, with the failing step reported to the test, when a
// step fails.
inline AudioUnit MakeInitializedUnit(AudioDeviceID device, AURenderCallback proc, void* context) {
  AudioUnit unit = nullptr;
  if (AudioComponentInstanceNew(AudioComponentFindNext(nullptr, &kHALDescription), &unit) !=
      noErr) {
    ADD_FAILURE() << "no unit";
    return nullptr;
  }
  const UInt32 one = 1;
  const UInt32 zero = 0;
  const AudioStreamBasicDescription format = MonoFloatFormat();
  const AURenderCallbackStruct callback{proc, context};
  struct Row {
    AudioUnitPropertyID property;
    AudioUnitScope scope;
    AudioUnitElement element;
    const void* data;
    UInt32 size;
  };
  const Row rows[] = {
      {kAudioOutputUnitProperty_EnableIO, kAudioUnitScope_Output, 0, &one, sizeof one},
      {kAudioOutputUnitProperty_EnableIO, kAudioUnitScope_Input, 1, &zero, sizeof zero},
      {kAudioOutputUnitProperty_CurrentDevice, kAudioUnitScope_Global, 0, &device, sizeof device},
      {kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, 0, &format, sizeof format},
      {kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, 0, &callback, sizeof callback},
  };
  for (const Row& row : rows) {
    const OSStatus status =
        AudioUnitSetProperty(unit, row.property, row.scope, row.element, row.data, row.size);
    if (status != noErr) {
      ADD_FAILURE() << "property " << row.property << " refused with " << status;
      AudioComponentInstanceDispose(unit);
      return nullptr;
    }
  }
  if (const OSStatus status = AudioUnitInitialize(unit); status != noErr) {
    ADD_FAILURE() << "initialise refused with " << status;
    AudioComponentInstanceDispose(unit);
    return nullptr;
  }
  return unit;
}

}  // namespace sim::testing

#endif  // KD_PLATFORM_SIM_TESTS_HAL_UNIT_H_
