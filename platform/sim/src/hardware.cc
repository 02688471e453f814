// The client-side hardware object interface of the simulated audio system:
// the system object's device list and the devices' properties, answered from
// the shared plug-in host and from devices that tests add (sim/hardware.h).
#include "sim/hardware.h"

#include <CoreFoundation/CFString.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>
#include <system_error>

#include "sim/plugin_host.h"

namespace sim {
namespace {

// Serves the two C property functions from one shared Hardware object, which the test hooks also
// change. Each query is routed by object ID: the system object first, then the added devices, then
// the plug-in host, and an ID none of them knows is a bad-object error. DataSize and Data follow
// the same order, so a size query and the data query after it reach the same object. The helpers
// that take a Hardware reference do no locking themselves: the entry points and hooks hold the
// mutex around them. That mutex is not recursive, so nothing running under it may call a public
// function here.
struct AddedDevice {
  AudioObjectID id;
  StringAnswer name;
  StringAnswer uid;
};

// The defaults describe hardware without faults. The fault fields act on different queries:
// size_status and reported_size only on the size query of the device list, data_status and
// list_change only on its data query. last_string owns one reference.
struct Hardware {
  std::mutex mutex;  // guards every field
  std::vector<AddedDevice> devices;
  bool plugin_devices_shown = true;
  OSStatus size_status = kAudioHardwareNoError;
  OSStatus data_status = kAudioHardwareNoError;
  std::optional<UInt32> reported_size;
  int list_change = 0;
  bool recording = false;
  std::vector<HardwareCall> calls;
  CFStringRef last_string = nullptr;
};

// The pointer leads into the vector, so adding or clearing devices makes it dangle; use it only
// while the lock is held.
AddedDevice* FindAdded(Hardware& hw, AudioObjectID id) {
  for (AddedDevice& device : hw.devices) {
    if (device.id == id) return &device;
  }
  return nullptr;
}

// An ID that names no object yet, also none of a device added with an ID
// of the test's choosing.
AudioObjectID FreshID(Hardware& hw) {
  // The host's counter knows nothing of IDs that tests picked. With a device added as ID 50, the
  // counter's 50 is drawn, found taken and dropped, and the next number is tried.
  AudioObjectID id = kAudioObjectUnknown;
  do {
    id = SharedPluginHost().NewObjectID();
  } while (FindAdded(hw, id) != nullptr);
  return id;
}

// Callers rely on this not returning: they go on as if the value were good, without a check of
// their own.
[[noreturn]] void BadVariable(const std::string& name, const char* value) {
  std::fprintf(stderr, "simulated audio system: %s=%s is not valid\n", name.c_str(), value);
  std::exit(70);
}

// The whole text must be one number: "12x" stops at the x and is rejected, as are an empty value,
// leading blanks, a plus sign and a number too large for T. A minus sign passes for the signed
// status types but not for an object ID.
template <typename T>
std::optional<T> NumberVariable(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  T number{};
  const char* end = value + std::strlen(value);
  const auto [ptr, ec] = std::from_chars(value, end, number);
  if (ec != std::errc() || ptr != end || ptr == value) BadVariable(name, value);
  return number;
}

// One string property of added device `prefix` from its three variables.
std::optional<StringAnswer> AnswerVariables(const std::string& prefix) {
  // A text, even an empty one, wins over a status, and a status over the no-string marker. The
  // empty result at the end tells the caller that none of the three is set.
  if (const char* text = std::getenv(prefix.c_str())) return StringAnswer::Text(text);
  if (auto status = NumberVariable<OSStatus>(prefix + "_STATUS")) {
    return StringAnswer::Fails(*status);
  }
  if (std::getenv((prefix + "_NO_STRING").c_str()) != nullptr) return StringAnswer::NoString();
  return std::nullopt;
}

void ReadEnvironment(Hardware& hw) {
  for (int n = 1;; ++n) {
    const std::string prefix = "DORTALUNE_SIM_DEVICE_" + std::to_string(n);
    const auto id = NumberVariable<AudioObjectID>(prefix + "_ID");
    const auto name = AnswerVariables(prefix + "_NAME");
    const auto uid = AnswerVariables(prefix + "_UID");
    // An ID variable of 0 still counts as set, so the loop goes on and the device gets a fresh ID.
    // A gap in the numbering ends the loop: with devices 1 and 3 set, only device 1 is added.
    if (!id && !name && !uid) break;
    AddedDevice device{id.value_or(kAudioObjectUnknown), name.value_or(StringAnswer::Fails()),
                       uid.value_or(StringAnswer::Fails())};
    PluginHost& host = SharedPluginHost();
    // Devices are taken in order of n, so an ID chosen for a later device must also differ from
    // the fresh IDs already drawn for earlier ones; a clash ends the process.
    if (device.id == kAudioObjectUnknown) {
      device.id = FreshID(hw);
    } else if (device.id == kAudioObjectSystemObject || host.HasObject(device.id) ||
               FindAdded(hw, device.id) != nullptr) {
      BadVariable(prefix + "_ID", std::getenv((prefix + "_ID").c_str()));
    }
    hw.devices.push_back(std::move(device));
  }
  hw.size_status = NumberVariable<OSStatus>("DORTALUNE_SIM_DEVICE_LIST_SIZE_STATUS").value_or(0);
  hw.data_status = NumberVariable<OSStatus>("DORTALUNE_SIM_DEVICE_LIST_DATA_STATUS").value_or(0);
  hw.list_change = NumberVariable<int>("DORTALUNE_SIM_DEVICE_LIST_CHANGE").value_or(0);
}

Hardware& TheHardware() {
  // The environment is read without the mutex, since no other thread can reach the object until
  // the static is set. It is never deleted, so calls made while the process is exiting still find
  // it alive.
  static Hardware* const hw = [] {
    auto* made = new Hardware;
    ReadEnvironment(*made);
    return made;
  }();
  return *hw;
}

// Runs `f` on the hardware with its lock held.
template <typename F>
auto Locked(F&& f) {
  // The plain auto return type drops references, so results leave as copies that stay valid after
  // the lock is released.
  Hardware& hw = TheHardware();
  const std::lock_guard<std::mutex> lock(hw.mutex);
  return f(hw);
}

bool IsMainGlobal(const AudioObjectPropertyAddress& address) {
  return address.mScope == kAudioObjectPropertyScopeGlobal &&
         address.mElement == kAudioObjectPropertyElementMain;
}

bool IsDeviceList(const AudioObjectPropertyAddress& address) {
  return address.mSelector == kAudioHardwarePropertyDevices && IsMainGlobal(address);
}

// Null means that the device lacks the property at this address, which is different from an answer
// of kind kFails, whose own status is returned.
const StringAnswer* AnswerOf(const AddedDevice& device, const AudioObjectPropertyAddress& address) {
  if (!IsMainGlobal(address)) return nullptr;
  if (address.mSelector == kAudioObjectPropertyName) return &device.name;
  if (address.mSelector == kAudioDevicePropertyDeviceUID) return &device.uid;
  return nullptr;
}

// The devices listed now; call with the lock held.
std::vector<AudioObjectID> ListedDevices(const Hardware& hw) {
  std::vector<AudioObjectID> ids;
  if (hw.plugin_devices_shown) ids = SharedPluginHost().DeviceIDs();
  for (const AddedDevice& device : hw.devices) ids.push_back(device.id);
  return ids;
}

void Record(Hardware& hw, HardwareCall call) {
  if (hw.recording) hw.calls.push_back(call);
}

OSStatus DataSize(Hardware& hw, AudioObjectID object, const AudioObjectPropertyAddress& address,
                  UInt32 qualifier_size, const void* qualifier, UInt32* out_size) {
  if (object == kAudioObjectSystemObject) {
    if (!IsDeviceList(address)) return kAudioHardwareUnknownPropertyError;
    // The address was checked first, so this fault touches the device list alone. The size ignores
    // list_change, which is how the two queries come to disagree: three listed devices report 12
    // bytes whatever the data query will then do.
    if (hw.size_status != kAudioHardwareNoError) return hw.size_status;
    *out_size = hw.reported_size.value_or(
        static_cast<UInt32>(ListedDevices(hw).size() * sizeof(AudioObjectID)));
    return kAudioHardwareNoError;
  }
  if (const AddedDevice* device = FindAdded(hw, object)) {
    const StringAnswer* answer = AnswerOf(*device, address);
    if (answer == nullptr) return kAudioHardwareUnknownPropertyError;
    // A kNoString answer still reports the size of a string reference here; only the data query
    // shows that nothing is handed over.
    if (answer->kind == StringAnswer::Kind::kFails) return answer->status;
    *out_size = sizeof(CFStringRef);
    return kAudioHardwareNoError;
  }
  PluginHost& host = SharedPluginHost();
  if (host.HasObject(object)) {
    return host.GetPropertyDataSize(object, address, qualifier_size, qualifier, out_size);
  }
  return kAudioHardwareBadObjectError;
}

OSStatus DeviceListData(Hardware& hw, UInt32* io_size, void* out_data) {
  if (hw.data_status != kAudioHardwareNoError) return hw.data_status;
  std::vector<AudioObjectID> ids = ListedDevices(hw);
  // Rounds down to whole IDs: 18 bytes hold 4. With three devices listed and a change of +2, that
  // room lets one gained ID in and 16 bytes are written; a buffer of 12 bytes shows no gain.
  const std::size_t room = *io_size / sizeof(AudioObjectID);
  if (hw.list_change < 0) {
    // Widened before negating, because the smallest int has no positive counterpart. The min below
    // keeps the subtraction from wrapping: losing 5 of 3 devices leaves 0.
    const auto lost = static_cast<std::size_t>(-static_cast<std::int64_t>(hw.list_change));
    ids.resize(ids.size() - std::min(ids.size(), lost));
  }
  // Gained devices past the room given are never seen; none are made for it.
  for (int i = 0; i < hw.list_change && ids.size() < room; ++i) ids.push_back(FreshID(hw));
  const std::size_t fits = std::min(ids.size(), room);
  // A caller may pass a null buffer with size 0, so nothing is copied when nothing fits.
  if (fits > 0) std::memcpy(out_data, ids.data(), fits * sizeof(AudioObjectID));
  *io_size = static_cast<UInt32>(fits * sizeof(AudioObjectID));
  return kAudioHardwareNoError;
}

OSStatus StringData(Hardware& hw, const StringAnswer& answer, UInt32* io_size, void* out_data) {
  if (answer.kind == StringAnswer::Kind::kFails) return answer.status;
  // Checked ahead of kNoString, so a buffer that is too small fails for that answer as well.
  if (*io_size < sizeof(CFStringRef)) return kAudioHardwareBadPropertySizeError;
  if (answer.kind == StringAnswer::Kind::kNoString) {
    *io_size = 0;
    return kAudioHardwareNoError;
  }
  CFStringRef string =
      CFStringCreateWithCString(kCFAllocatorDefault, answer.text.c_str(), kCFStringEncodingUTF8);
  if (string == nullptr) return kAudioHardwareUnspecifiedError;
  if (hw.last_string != nullptr) CFRelease(hw.last_string);
  // The reference from creation goes to the caller and this extra one stays here, so the string's
  // count is 2 when handed out and 1 once the caller has released its own.
  hw.last_string = static_cast<CFStringRef>(CFRetain(string));
  std::memcpy(out_data, &string, sizeof(string));
  *io_size = sizeof(CFStringRef);
  return kAudioHardwareNoError;
}

OSStatus Data(Hardware& hw, AudioObjectID object, const AudioObjectPropertyAddress& address,
              UInt32 qualifier_size, const void* qualifier, UInt32* io_size, void* out_data) {
  if (object == kAudioObjectSystemObject) {
    if (!IsDeviceList(address)) return kAudioHardwareUnknownPropertyError;
    return DeviceListData(hw, io_size, out_data);
  }
  if (const AddedDevice* device = FindAdded(hw, object)) {
    const StringAnswer* answer = AnswerOf(*device, address);
    if (answer == nullptr) return kAudioHardwareUnknownPropertyError;
    return StringData(hw, *answer, io_size, out_data);
  }
  PluginHost& host = SharedPluginHost();
  if (host.HasObject(object)) {
    return host.GetPropertyData(object, address, qualifier_size, qualifier, io_size, out_data);
  }
  return kAudioHardwareBadObjectError;
}

}  // namespace

AudioObjectID AddDevice(const DeviceSpec& spec) {
  Hardware& hw = TheHardware();
  // Fetched before the lock, so plug-ins that load on first use of the host do not load under the
  // mutex here.
  PluginHost& host = SharedPluginHost();
  const std::lock_guard<std::mutex> lock(hw.mutex);
  AudioObjectID id = spec.id;
  if (id == kAudioObjectUnknown) {
    id = FreshID(hw);
  } else if (id == kAudioObjectSystemObject || host.HasObject(id) || FindAdded(hw, id)) {
    return kAudioObjectUnknown;
  }
  hw.devices.push_back(AddedDevice{id, spec.name, spec.uid});
  return id;
}

void ShowPluginDevices(bool shown) {
  Locked([&](Hardware& hw) { hw.plugin_devices_shown = shown; });
}

void SetDeviceListSizeStatus(OSStatus status) {
  Locked([&](Hardware& hw) { hw.size_status = status; });
}

void SetDeviceListDataStatus(OSStatus status) {
  Locked([&](Hardware& hw) { hw.data_status = status; });
}

void SetDeviceListReportedSize(std::optional<UInt32> bytes) {
  Locked([&](Hardware& hw) { hw.reported_size = bytes; });
}

void SetDeviceListChange(int devices) {
  Locked([&](Hardware& hw) { hw.list_change = devices; });
}

// The log is emptied on stopping as well as on starting, so fetch RecordedCalls before switching
// recording off.
void RecordCalls(bool on) {
  Locked([&](Hardware& hw) {
    hw.recording = on;
    hw.calls.clear();
  });
}

std::vector<HardwareCall> RecordedCalls() {
  return Locked([](Hardware& hw) { return hw.calls; });
}

CFStringRef LastHandedOutString() {
  // The pointer comes without a reference for the caller, who must retain it to keep it past the
  // next string or Reset. Strings read from plug-in devices do not pass through last_string.
  return Locked([](Hardware& hw) { return hw.last_string; });
}

// Devices and faults that came from the environment go too and are not read again. Object IDs do
// not start over, as the host's counter is left alone.
void Reset() {
  Hardware& hw = TheHardware();
  const std::lock_guard<std::mutex> lock(hw.mutex);
  hw.devices.clear();
  hw.plugin_devices_shown = true;
  hw.size_status = kAudioHardwareNoError;
  hw.data_status = kAudioHardwareNoError;
  hw.reported_size.reset();
  hw.list_change = 0;
  hw.recording = false;
  hw.calls.clear();
  if (hw.last_string != nullptr) CFRelease(hw.last_string);
  hw.last_string = nullptr;
}

}  // namespace sim

extern "C" OSStatus AudioObjectGetPropertyDataSize(AudioObjectID inObjectID,
                                                   const AudioObjectPropertyAddress* inAddress,
                                                   UInt32 inQualifierDataSize,
                                                   const void* inQualifierData,
                                                   UInt32* outDataSize) {
  // Calls turned away here never reach the log, while calls that fail later are logged with the
  // rest.
  if (inAddress == nullptr || outDataSize == nullptr) return kAudioHardwareIllegalOperationError;
  sim::Hardware& hw = sim::TheHardware();
  const std::lock_guard<std::mutex> lock(hw.mutex);
  const OSStatus status =
      sim::DataSize(hw, inObjectID, *inAddress, inQualifierDataSize, inQualifierData, outDataSize);
  sim::Record(hw, {sim::HardwareCall::Kind::kSize, inObjectID, *inAddress, inQualifierDataSize,
                   inQualifierData != nullptr, 0});
  return status;
}

extern "C" OSStatus AudioObjectGetPropertyData(AudioObjectID inObjectID,
                                               const AudioObjectPropertyAddress* inAddress,
                                               UInt32 inQualifierDataSize,
                                               const void* inQualifierData, UInt32* ioDataSize,
                                               void* outData) {
  if (inAddress == nullptr || ioDataSize == nullptr || (outData == nullptr && *ioDataSize > 0)) {
    return kAudioHardwareIllegalOperationError;
  }
  sim::Hardware& hw = sim::TheHardware();
  const std::lock_guard<std::mutex> lock(hw.mutex);
  // Saved first because the query overwrites the size with the bytes written: a 64-byte buffer for
  // three devices comes back as 12, but the log must show 64.
  const UInt32 size_in = *ioDataSize;
  const OSStatus status = sim::Data(hw, inObjectID, *inAddress, inQualifierDataSize,
                                    inQualifierData, ioDataSize, outData);
  sim::Record(hw, {sim::HardwareCall::Kind::kData, inObjectID, *inAddress, inQualifierDataSize,
                   inQualifierData != nullptr, size_in});
  return status;
}
