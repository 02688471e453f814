/*
 * Reads the whole device list from the system object and turns a failing status from either query
 * into the matching DeviceListError.
 */
#include "common/device_ids.h"

namespace dortalune {

Result<std::vector<AudioObjectID>, DeviceListError> allAudioDeviceIDs() {
  const AudioObjectPropertyAddress address{kAudioHardwarePropertyDevices,
                                           kAudioObjectPropertyScopeGlobal,
                                           kAudioObjectPropertyElementMain};
  UInt32 size = 0;
  const OSStatus sizeStatus =
      AudioObjectGetPropertyDataSize(kAudioObjectSystemObject, &address, 0, nullptr, &size);
  if (sizeStatus != noErr) return DeviceListError::sizeQueryFailed(sizeStatus);

  // Integer division drops a trailing partial ID: a reported 10 bytes gives 10 / 4 = 2 entries,
  // and the data query is offered 8.
  const UInt32 count = size / static_cast<UInt32>(sizeof(AudioObjectID));
  std::vector<AudioObjectID> devices(count, kAudioObjectUnknown);
  UInt32 dataSize = count * static_cast<UInt32>(sizeof(AudioObjectID));
  const OSStatus dataStatus = AudioObjectGetPropertyData(kAudioObjectSystemObject, &address, 0,
                                                         nullptr, &dataSize, devices.data());
  if (dataStatus != noErr) return DeviceListError::dataQueryFailed(dataStatus);
  // dataSize is not consulted again, so the vector keeps its full count.
  return devices;
}

}  // namespace dortalune
