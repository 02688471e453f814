// Finds an audio device by its UID among all of the system's devices.
#ifndef DORTALUNE_SINK_AUDIO_DEVICE_ID_H_
#define DORTALUNE_SINK_AUDIO_DEVICE_ID_H_

#include <CoreAudio/AudioHardware.h>

#include <string_view>

#include "common/result.h"
#include "sink/sink_error.h"

namespace dortalune {

// The first device, in the system's order, whose UID equals `uid` (see
// sameUID); devices after it are not read. A device whose UID cannot be read
// is skipped. Fails with `coreAudio` when the device list cannot be read
// (status -1 and "Reading CoreAudio device list size" whatever the size query
// returned; the data query's own status with "Reading CoreAudio device
// list"), and with `deviceNotFound` carrying `uid` when no device matches.
Result<AudioDeviceID, SinkError> audioDeviceID(std::string_view uid);

}  // namespace dortalune

#endif  // DORTALUNE_SINK_AUDIO_DEVICE_ID_H_
