// The client side of the audio hardware layer: reading properties of audio
// objects, starting from the system object, which owns the list of devices.
//
// A property is named by an AudioObjectPropertyAddress. Every call returns a
// status: 0 (kAudioHardwareNoError) on success, a four-character code such as
// kAudioHardwareBadObjectError or kAudioHardwareUnknownPropertyError
// otherwise. A property whose value is a CFStringRef hands the caller a
// reference that it owns and gives back with CFRelease.
#ifndef KD_PLATFORM_COREAUDIO_AUDIOHARDWARE_H_
#define KD_PLATFORM_COREAUDIO_AUDIOHARDWARE_H_

#include <CoreAudio/AudioHardwareBase.h>

// Properties of the system object.
enum {
  // The AudioObjectIDs of every audio device, as an array, in the system's
  // order.
  kAudioHardwarePropertyDevices = 0x64657623,  // 'dev#'
};

CF_EXTERN_C_BEGIN

// Stores in `*outDataSize` the byte size of the value of the property at
// `inAddress` of `inObjectID`. The qualifier (`inQualifierDataSize` bytes at
// `inQualifierData`) narrows some properties; pass 0 and NULL for the others.
CF_EXPORT OSStatus AudioObjectGetPropertyDataSize(AudioObjectID inObjectID,
                                                  const AudioObjectPropertyAddress* inAddress,
                                                  UInt32 inQualifierDataSize,
                                                  const void* inQualifierData, UInt32* outDataSize);

// Copies the value of the property into `outData`, writing at most
// `*ioDataSize` bytes, and stores in `*ioDataSize` the number of bytes
// written.
CF_EXPORT OSStatus AudioObjectGetPropertyData(AudioObjectID inObjectID,
                                              const AudioObjectPropertyAddress* inAddress,
                                              UInt32 inQualifierDataSize,
                                              const void* inQualifierData, UInt32* ioDataSize,
                                              void* outData);

CF_EXTERN_C_END

#endif  // KD_PLATFORM_COREAUDIO_AUDIOHARDWARE_H_
