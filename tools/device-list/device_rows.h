// The rows of the device list: for each device, in the system's order, its ID
// in decimal, its name (or "Unknown" when it cannot be read) and its UID (or
// the empty text), read name first, then UID, one device after the other.
#ifndef DORTALUNE_DEVICE_LIST_DEVICE_ROWS_H_
#define DORTALUNE_DEVICE_LIST_DEVICE_ROWS_H_

#include <CoreAudio/AudioHardware.h>

#include <span>
#include <vector>

#include "device-list/pretty_json.h"

namespace dortalune {

// The row of one device, with the keys "id", "name" and "uid".
JsonStringObject deviceRow(AudioObjectID device);

std::vector<JsonStringObject> deviceRows(std::span<const AudioObjectID> devices);

}  // namespace dortalune

#endif  // DORTALUNE_DEVICE_LIST_DEVICE_ROWS_H_
