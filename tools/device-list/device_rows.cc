/*
 * Turns device IDs into the string rows that the JSON writer prints, one for each ID and without
 * filtering, so an unfilled entry becomes a row with ID "0".
 */
#include "device-list/device_rows.h"

#include <string>

#include "common/string_property.h"

namespace dortalune {

JsonStringObject deviceRow(AudioObjectID device) {
  JsonStringObject row;
  row.reserve(3);
  row.emplace_back("id", std::to_string(device));
  // Only an absent name is replaced; one read as empty stays empty.
  row.emplace_back("name", stringProperty(device, kAudioObjectPropertyName).value_or("Unknown"));
  row.emplace_back("uid", stringProperty(device, kAudioDevicePropertyDeviceUID).value_or(""));
  return row;
}

std::vector<JsonStringObject> deviceRows(std::span<const AudioObjectID> devices) {
  std::vector<JsonStringObject> rows;
  rows.reserve(devices.size());
  for (const AudioObjectID device : devices) rows.push_back(deviceRow(device));
  return rows;
}

}  // namespace dortalune
