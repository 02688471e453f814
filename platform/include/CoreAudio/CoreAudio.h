// The audio hardware layer as a client sees it: base types and the hardware
// object properties.
#ifndef KD_PLATFORM_COREAUDIO_COREAUDIO_H_
#define KD_PLATFORM_COREAUDIO_COREAUDIO_H_

#include <CoreAudio/AudioHardware.h>
#include <CoreAudio/CoreAudioTypes.h>

#endif  // KD_PLATFORM_COREAUDIO_COREAUDIO_H_
