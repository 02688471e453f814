// The plug-in host of the simulated audio server.
//
// It loads audio server plug-ins, asks each factory for the AudioServerPlugIn
// type, takes the driver interface, initialises the driver with a host table,
// and from then on drives the driver only through that interface, as the
// audio server does: object and property queries, clients, starting and
// stopping I/O, and I/O cycles in the server's order of operations.
//
// Object IDs: every object of every loaded plug-in gets a host-side ID, drawn
// from one counter (NewObjectID) that other parts of the simulation share for
// objects of their own. All calls below take and give host-side IDs; object
// IDs inside property values (owner, owned objects, device list, streams,
// control list) are translated too.
//
// Threads: loading must finish before other threads use the host. After
// that, every call may come from any thread; I/O calls on one device are
// serialised by the driver (a real-time I/O thread and a recording client may
// run cycles at the same time). The cycle calls allocate nothing.
#ifndef KD_PLATFORM_SIM_PLUGIN_HOST_H_
#define KD_PLATFORM_SIM_PLUGIN_HOST_H_

#include <CoreAudio/AudioServerPlugIn.h>
#include <sys/types.h>

#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "sim/load_failure.h"
#include "sim/plugin_module.h"

namespace sim {

// The folder the shared host loads: the value of DORTALUNE_SIM_PLUGIN_DIR
// when that is set (empty or "none": no folder, nothing is loaded), otherwise
// the plug-in folder found from the running program's own folder: bin/ and
// <libdir>/dortalune/plugins/ of one prefix, in the build tree as once
// installed.
std::optional<std::string> ConfiguredPluginFolder();

// The host clock: nanoseconds of the monotonic clock, one tick per
// nanosecond, the same clock the plug-in kit stamps its zero time stamps
// with.
UInt64 HostTimeNow();

// Property addresses in the main element.
constexpr AudioObjectPropertyAddress GlobalAddress(AudioObjectPropertySelector selector) {
  return {selector, kAudioObjectPropertyScopeGlobal, kAudioObjectPropertyElementMain};
}
constexpr AudioObjectPropertyAddress ScopedAddress(AudioObjectPropertySelector selector,
                                                   AudioObjectPropertyScope scope) {
  return {selector, scope, kAudioObjectPropertyElementMain};
}

class PluginHost {
 public:
  PluginHost();
  // Stops I/O still running, releases every driver and unloads the modules.
  ~PluginHost();
  PluginHost(const PluginHost&) = delete;
  PluginHost& operator=(const PluginHost&) = delete;

  // Loads every plug-in of `folder` (see plugin_module.h), in the order of
  // their names. Plug-ins that load are kept; the failures are returned.
  std::vector<LoadFailure> LoadFolder(const std::string& folder);
  // Loads one module with a known factory name.
  std::optional<LoadFailure> LoadModule(const std::string& module_path,
                                        const std::string& factory_name);
  size_t PluginCount() const;
  // The plug-in objects of the loaded plug-ins, in load order.
  std::vector<AudioObjectID> PluginObjectIDs() const;

  // A fresh host-side object ID, never 0 (unknown) or 1 (the system object).
  AudioObjectID NewObjectID();

  // The devices of every loaded plug-in: plug-ins in load order, each one's
  // devices in the order of its device list.
  std::vector<AudioObjectID> DeviceIDs() const;
  // The first device whose UID is `uid`.
  std::optional<AudioObjectID> FindDeviceByUID(std::string_view uid) const;
  // True when `object` is an object of a loaded plug-in.
  bool HasObject(AudioObjectID object) const;

  // The driver interface's property calls, on host-side IDs. An ID that
  // names no plug-in object gives kAudioHardwareBadObjectError (false for
  // HasProperty).
  bool HasProperty(AudioObjectID object, const AudioObjectPropertyAddress& address) const;
  OSStatus IsPropertySettable(AudioObjectID object, const AudioObjectPropertyAddress& address,
                              Boolean* out_settable) const;
  OSStatus GetPropertyDataSize(AudioObjectID object, const AudioObjectPropertyAddress& address,
                               UInt32 qualifier_size, const void* qualifier,
                               UInt32* out_size) const;
  // As the interface: `io_size` is the buffer's size going in and the bytes
  // written coming out. A string value is a CFStringRef the caller owns.
  OSStatus GetPropertyData(AudioObjectID object, const AudioObjectPropertyAddress& address,
                           UInt32 qualifier_size, const void* qualifier, UInt32* io_size,
                           void* out_data) const;
  OSStatus SetPropertyData(AudioObjectID object, const AudioObjectPropertyAddress& address,
                           UInt32 qualifier_size, const void* qualifier, UInt32 size,
                           const void* data);

  // Typed reads. Absent when the call fails or gives fewer bytes than the
  // type; a string property that gives no string reads as "".
  std::optional<std::string> StringProperty(AudioObjectID object,
                                            const AudioObjectPropertyAddress& address) const;
  std::optional<std::vector<AudioObjectID>> ObjectListProperty(
      AudioObjectID object, const AudioObjectPropertyAddress& address) const;
  template <typename T>
  std::optional<T> Property(AudioObjectID object, const AudioObjectPropertyAddress& address) const;
  template <typename T>
  OSStatus SetProperty(AudioObjectID object, const AudioObjectPropertyAddress& address,
                       const T& value);

  // The device's first stream of each direction.
  std::optional<AudioObjectID> OutputStream(AudioObjectID device) const;
  std::optional<AudioObjectID> InputStream(AudioObjectID device) const;

  // Clients of a device, as the server introduces them.
  OSStatus AddClient(AudioObjectID device, UInt32 client_id, pid_t process_id = 0);
  OSStatus RemoveClient(AudioObjectID device, UInt32 client_id);

  // I/O of one client; the device runs while any client has it started.
  OSStatus StartIO(AudioObjectID device, UInt32 client_id);
  OSStatus StopIO(AudioObjectID device, UInt32 client_id);
  OSStatus GetZeroTimeStamp(AudioObjectID device, UInt32 client_id, Float64* out_sample_time,
                            UInt64* out_host_time, UInt64* out_seed) const;
  // The device's sample time now: its latest zero time stamp plus the host
  // time since, in frames. Absent when the device is not running.
  std::optional<Float64> CurrentSampleTime(AudioObjectID device, UInt32 client_id) const;

  // One output cycle of the server for `mix`, the mix of every client of the
  // device's output stream at `output_sample_time`: the zero time stamp,
  // then process-mix (the driver processes `mix` in place: the output
  // stream's volume and mute) and write-mix (the driver takes the processed
  // mix), each asked with WillDoIOOperation and run between
  // BeginIOOperation and EndIOOperation. The I/O buffer size is
  // mix.size() frames of one channel.
  OSStatus RunOutputCycle(AudioObjectID device, UInt32 client_id, Float64 output_sample_time,
                          std::span<Float32> mix);
  // One input cycle for one client at `input_sample_time`: the zero time
  // stamp, then read-input (the driver fills `buffer`) and process-input
  // (the driver applies the input stream's volume and mute to `buffer`).
  OSStatus RunInputCycle(AudioObjectID device, UInt32 client_id, Float64 input_sample_time,
                         std::span<Float32> buffer);

  // Test hooks.
  // How often drivers have reported changed properties.
  UInt64 PropertiesChangedCount() const;
  // The driver of the plug-in that owns `object`, and the object's ID in
  // that driver's own numbering; null and 0 when no plug-in owns it.
  AudioServerPlugInDriverRef DriverOf(AudioObjectID object) const;
  AudioObjectID DriverObjectID(AudioObjectID object) const;

 private:
  struct Plugin;
  struct ObjectRef {
    size_t plugin;
    AudioObjectID driver_id;
  };
  struct DeviceRecord {
    size_t plugin;
    AudioObjectID driver_device;
    AudioObjectID driver_output_stream;
    AudioObjectID driver_input_stream;
    Float64 sample_rate;
  };
  struct HostTable;

  std::optional<ObjectRef> Find(AudioObjectID object) const;
  std::optional<DeviceRecord> FindDevice(AudioObjectID device) const;
  // Re-reads the device lists and streams when a driver reported changes.
  void RefreshIfChanged() const;
  void ReadDevices(size_t plugin) const;
  AudioObjectID HostID(size_t plugin, AudioObjectID driver_id) const;
  void TranslateObjectIDs(size_t plugin, const AudioObjectPropertyAddress& address, UInt32 size,
                          void* data) const;
  OSStatus RunCycleOperations(AudioObjectID device, UInt32 client_id, Float64 sample_time,
                              std::span<Float32> buffer, bool output);

  static PluginHost* HostOf(AudioServerPlugInHostRef host);
  static OSStatus OnPropertiesChanged(AudioServerPlugInHostRef host, AudioObjectID object,
                                      UInt32 count, const AudioObjectPropertyAddress* addresses);
  static OSStatus OnCopyFromStorage(AudioServerPlugInHostRef host, CFStringRef key,
                                    CFPropertyListRef* out_data);
  static OSStatus OnWriteToStorage(AudioServerPlugInHostRef host, CFStringRef key,
                                   CFPropertyListRef data);
  static OSStatus OnDeleteFromStorage(AudioServerPlugInHostRef host, CFStringRef key);
  static OSStatus OnRequestDeviceConfigurationChange(AudioServerPlugInHostRef host,
                                                     AudioObjectID device, UInt64 action,
                                                     void* info);

  std::vector<std::unique_ptr<Plugin>> plugins_;
  mutable std::mutex ids_mutex_;  // guards the maps below
  mutable std::map<AudioObjectID, ObjectRef> by_host_id_;
  mutable std::map<std::pair<size_t, AudioObjectID>, AudioObjectID> by_driver_id_;
  mutable std::map<AudioObjectID, DeviceRecord> devices_;
  mutable std::vector<std::vector<AudioObjectID>> device_lists_;  // per plug-in
  std::mutex started_mutex_;
  std::multiset<std::pair<AudioObjectID, UInt32>> started_;
  mutable std::atomic<AudioObjectID> next_id_{2};
  mutable std::atomic<bool> changed_{false};
  std::atomic<UInt64> properties_changed_{0};
  std::atomic<UInt64> cycle_counter_{0};
};

// The process-wide host that stands in for the audio server: made on first
// use, it loads ConfiguredPluginFolder() and lives until the process ends.
PluginHost& SharedPluginHost();

template <typename T>
std::optional<T> PluginHost::Property(AudioObjectID object,
                                      const AudioObjectPropertyAddress& address) const {
  static_assert(std::is_trivially_copyable_v<T>);
  T value{};
  UInt32 size = sizeof(T);
  if (GetPropertyData(object, address, 0, nullptr, &size, &value) != kAudioHardwareNoError ||
      size < sizeof(T)) {
    return std::nullopt;
  }
  return value;
}

template <typename T>
OSStatus PluginHost::SetProperty(AudioObjectID object, const AudioObjectPropertyAddress& address,
                                 const T& value) {
  static_assert(std::is_trivially_copyable_v<T>);
  return SetPropertyData(object, address, 0, nullptr, sizeof(T), &value);
}

}  // namespace sim

#endif  // KD_PLATFORM_SIM_PLUGIN_HOST_H_
