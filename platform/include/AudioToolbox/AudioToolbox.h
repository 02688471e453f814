// The part of the audio toolbox that the sink uses: finding and creating the
// HAL output audio unit, setting its properties, and running it with a render
// callback that supplies the audio of each I/O cycle.
//
// Names, types and values are the platform's; the simulated audio system
// implements them. Every call returns a status (0 for success) except
// AudioComponentFindNext, which returns the component or null.
//
// Once AudioOutputUnitStart has returned 0, the unit calls its render callback
// on its own thread, once per I/O cycle of the current device, until it is
// stopped. When AudioOutputUnitStop returns, no render callback is running and
// none follows.
#ifndef KD_PLATFORM_AUDIOTOOLBOX_AUDIOTOOLBOX_H_
#define KD_PLATFORM_AUDIOTOOLBOX_AUDIOTOOLBOX_H_

#include <CoreAudio/AudioHardwareBase.h>
#include <CoreAudio/CoreAudioTypes.h>

// A four-character code naming a kind of thing.
typedef FourCharCode OSType;

CF_EXTERN_C_BEGIN

// ---- Components ----------------------------------------------------------

typedef struct OpaqueAudioComponent* AudioComponent;
typedef struct ComponentInstanceRecord* AudioComponentInstance;
typedef AudioComponentInstance AudioUnit;

// What to look for; a four-character code is packed with its first character
// in the most significant byte. Bits set in componentFlagsMask must match
// componentFlags.
typedef struct AudioComponentDescription {
  OSType componentType;
  OSType componentSubType;
  OSType componentManufacturer;
  UInt32 componentFlags;
  UInt32 componentFlagsMask;
} AudioComponentDescription;

enum {
  kAudioUnitType_Output = 0x61756F75,         // 'auou'
  kAudioUnitSubType_HALOutput = 0x6168616C,   // 'ahal'
  kAudioUnitManufacturer_Apple = 0x6170706C,  // 'appl'
};

// The next component after `inComponent` (null: the first) that matches
// `inDesc`, or null when there is none.
CF_EXPORT AudioComponent AudioComponentFindNext(AudioComponent inComponent,
                                                const AudioComponentDescription* inDesc);

// Creates an instance of `inComponent` into `*outInstance`.
CF_EXPORT OSStatus AudioComponentInstanceNew(AudioComponent inComponent,
                                             AudioComponentInstance* outInstance);

// Destroys the instance (stopping it first when it runs).
CF_EXPORT OSStatus AudioComponentInstanceDispose(AudioComponentInstance inInstance);

// ---- Properties ----------------------------------------------------------

typedef UInt32 AudioUnitPropertyID;
typedef UInt32 AudioUnitScope;
typedef UInt32 AudioUnitElement;

enum {
  kAudioUnitScope_Global = 0,
  kAudioUnitScope_Input = 1,
  kAudioUnitScope_Output = 2,
};

enum {
  // AudioStreamBasicDescription: the format on a scope and element.
  kAudioUnitProperty_StreamFormat = 8,
  // AURenderCallbackStruct: the procedure that supplies the unit's input.
  kAudioUnitProperty_SetRenderCallback = 23,
  // AudioDeviceID: the device the output unit plays into.
  kAudioOutputUnitProperty_CurrentDevice = 2000,
  // UInt32, 0 or 1: output on element 0 (output scope), input on element 1
  // (input scope).
  kAudioOutputUnitProperty_EnableIO = 2003,
};

CF_EXPORT OSStatus AudioUnitSetProperty(AudioUnit inUnit, AudioUnitPropertyID inID,
                                        AudioUnitScope inScope, AudioUnitElement inElement,
                                        const void* inData, UInt32 inDataSize);

// ---- Rendering -----------------------------------------------------------

// Flags a render callback may set about what it wrote.
typedef UInt32 AudioUnitRenderActionFlags;

// Supplies `inNumberFrames` frames of audio in `ioData`; called on the unit's
// render thread.
typedef OSStatus (*AURenderCallback)(void* inRefCon, AudioUnitRenderActionFlags* ioActionFlags,
                                     const AudioTimeStamp* inTimeStamp, UInt32 inBusNumber,
                                     UInt32 inNumberFrames, AudioBufferList* ioData);

typedef struct AURenderCallbackStruct {
  AURenderCallback inputProc;
  void* inputProcRefCon;
} AURenderCallbackStruct;

// ---- Life cycle ----------------------------------------------------------

CF_EXPORT OSStatus AudioUnitInitialize(AudioUnit inUnit);
CF_EXPORT OSStatus AudioUnitUninitialize(AudioUnit inUnit);
CF_EXPORT OSStatus AudioOutputUnitStart(AudioUnit ci);
CF_EXPORT OSStatus AudioOutputUnitStop(AudioUnit ci);

// ---- Errors --------------------------------------------------------------

enum {
  kAudioUnitErr_InvalidProperty = -10879,
  kAudioUnitErr_InvalidElement = -10877,
  kAudioUnitErr_NoConnection = -10876,
  kAudioUnitErr_FormatNotSupported = -10868,
  kAudioUnitErr_Uninitialized = -10867,
  kAudioUnitErr_InvalidScope = -10866,
  kAudioUnitErr_CannotDoInCurrentContext = -10863,
  kAudioUnitErr_InvalidPropertyValue = -10851,
  kAudioUnitErr_Initialized = -10849,
};

CF_EXTERN_C_END

#endif  // KD_PLATFORM_AUDIOTOOLBOX_AUDIOTOOLBOX_H_
