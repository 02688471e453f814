// Test hooks of the simulated audio hardware: the system object and the
// devices that AudioObjectGetPropertyDataSize and AudioObjectGetPropertyData
// answer for.
//
// The system object (kAudioObjectSystemObject) lists, under
// kAudioHardwarePropertyDevices, first the devices of the plug-ins that the
// shared plug-in host has loaded (see plugin_host.h), then the devices that
// tests add, in the order they were added. Properties of plug-in objects are
// read through the plug-in's driver interface; an added device answers only
// kAudioObjectPropertyName and kAudioDevicePropertyDeviceUID, in the global
// scope and main element. An ID that names no object gives
// kAudioHardwareBadObjectError, a property an object does not have
// kAudioHardwareUnknownPropertyError.
//
// Only tests and benchmarks include this header; the programs under test
// never know they run on a simulation.
//
// Spawned programs are set up through environment variables, read once when
// the hardware is first used:
//
//   DORTALUNE_SIM_PLUGIN_DIR  the plug-in folder; "none": no plug-ins (see
//       plugin_host.h).
//   DORTALUNE_SIM_DEVICE_<n>_ID, _NAME, _UID  added device n, for n = 1, 2, ...
//       up to the first n for which no DORTALUNE_SIM_DEVICE_<n>_ variable is
//       set: its ID (decimal; unset or 0: a fresh one), its name and its UID.
//   DORTALUNE_SIM_DEVICE_<n>_NAME_STATUS, _UID_STATUS  instead of a text: the
//       status (decimal, signed) that reading the property fails with.
//   DORTALUNE_SIM_DEVICE_<n>_NAME_NO_STRING, _UID_NO_STRING  instead of a
//       text, any value: reading succeeds without handing over a string.
//       A property with none of its three variables cannot be read.
//   DORTALUNE_SIM_DEVICE_LIST_SIZE_STATUS  status of every size query of the
//       device list (decimal, signed).
//   DORTALUNE_SIM_DEVICE_LIST_DATA_STATUS  status of every data query of it.
//   DORTALUNE_SIM_DEVICE_LIST_CHANGE  devices the list gains (positive) or
//       loses (negative, from its end) between the size and the data query.
//
// A malformed value, or an ID that is taken, ends the process with a message
// naming the variable.
#ifndef KD_PLATFORM_SIM_HARDWARE_H_
#define KD_PLATFORM_SIM_HARDWARE_H_

#include <CoreAudio/AudioHardware.h>

#include <optional>
#include <string>
#include <vector>

namespace sim {

// How an added device answers one of its string properties.
struct StringAnswer {
  enum class Kind { kText, kNoString, kFails };
  Kind kind = Kind::kFails;
  std::string text;                                      // for kText
  OSStatus status = kAudioHardwareUnknownPropertyError;  // for kFails

  static StringAnswer Text(std::string text) { return {Kind::kText, std::move(text), 0}; }
  static StringAnswer NoString() { return {Kind::kNoString, {}, 0}; }
  static StringAnswer Fails(OSStatus status = kAudioHardwareUnknownPropertyError) {
    return {Kind::kFails, {}, status};
  }
};

struct DeviceSpec {
  AudioObjectID id = kAudioObjectUnknown;  // kAudioObjectUnknown: a fresh ID
  StringAnswer name;
  StringAnswer uid;
};

// Adds a device at the end of the list and returns its ID, or
// kAudioObjectUnknown when the requested ID is 0, 1 or already taken.
AudioObjectID AddDevice(const DeviceSpec& device);

// Whether the list shows the devices of loaded plug-ins (by default it does).
void ShowPluginDevices(bool shown);

// Faults of the device list, in force for every query until changed; a
// status of 0 lets the query succeed.
void SetDeviceListSizeStatus(OSStatus status);
void SetDeviceListDataStatus(OSStatus status);
// The byte size that the size query reports; nullopt: 4 per listed device.
void SetDeviceListReportedSize(std::optional<UInt32> bytes);
// Devices the list gains (positive) or loses (negative, from its end) between
// a size query and the data query: the data query answers as if they had
// appeared or gone. Gained entries name no object.
void SetDeviceListChange(int devices);

// One call of the two property functions, as the hardware received it.
struct HardwareCall {
  enum class Kind { kSize, kData };
  Kind kind;
  AudioObjectID object;
  AudioObjectPropertyAddress address;
  UInt32 qualifier_size;
  bool has_qualifier;
  UInt32 data_size;  // data queries: the byte size handed in
};

// Starts (or stops) keeping a log of calls; starting clears it.
void RecordCalls(bool on);
std::vector<HardwareCall> RecordedCalls();

// The last string object a data query handed out, kept alive by one
// reference of the simulation (so a test can count the references left), or
// null. The next string handed out, or Reset, lets it go.
CFStringRef LastHandedOutString();

// Removes the added devices and every fault, shows the plug-in devices again
// and stops the call log. The loaded plug-ins stay loaded.
void Reset();

}  // namespace sim

#endif  // KD_PLATFORM_SIM_HARDWARE_H_
