/*
 * Asks each listed device for its UID until one matches, after turning a failed listing into a
 * SinkError.
 */
#include "sink/audio_device_id.h"

#include <string>

#include "common/device_ids.h"
#include "common/string_property.h"
#include "sink/uid_match.h"

namespace dortalune {

Result<AudioDeviceID, SinkError> audioDeviceID(std::string_view uid) {
  auto devices = allAudioDeviceIDs();
  if (!devices.ok()) {
    if (devices.error().kind() == DeviceListError::Case::sizeQueryFailed) {
      return SinkError::coreAudio(-1, SinkOperation::readDeviceListSize);
    }
    return SinkError::coreAudio(devices.error().status(), SinkOperation::readDeviceList);
  }
  for (AudioObjectID device : devices.value()) {
    // The result is tested before it is dereferenced, so a device without a readable UID just
    // moves the search on.
    const auto deviceUID = stringProperty(device, kAudioDevicePropertyDeviceUID);
    if (deviceUID && sameUID(*deviceUID, uid)) return AudioDeviceID{device};
  }
  return SinkError::deviceNotFound(std::string(uid));
}

}  // namespace dortalune
