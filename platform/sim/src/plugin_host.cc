/*
 * Loads audio server plug-ins from shared modules and plays the server's part towards their
 * drivers. Each driver numbers its objects by itself, so the host gives every object it meets an
 * ID of its own and maps between the two on the way in and out. Property calls look up the object
 * and go to its driver; I/O calls use a device record read beforehand. A driver reports changes
 * through its host table, which only sets a flag, and a later query for devices or streams reads
 * the records again. Plug-ins are loaded before the host is used from several threads, since the
 * plug-in list has no lock; the ID maps and the started clients have one each.
 */
#include "sim/plugin_host.h"

#include <CoreFoundation/CFString.h>
#include <time.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace sim {

// The host interface one plug-in's driver is initialised with. Tables are
// never freed: a module may outlive its host in the process, and a driver
// that calls a table of a host that is gone reaches nothing.
struct PluginHost::HostTable {
  AudioServerPlugInHostInterface interface;  // first: the driver's host reference
  // Cleared when the host goes away or the driver fails to initialise; property notifications
  // through this table then do nothing.
  std::atomic<PluginHost*> host;
  size_t plugin;
  AudioServerPlugInDriverRef driver;
};

// Owns the module but not the table. The driver is a counted reference that must be released by
// hand, and before `module` goes, because the code that releases it lives in that module.
struct PluginHost::Plugin {
  std::unique_ptr<PluginModule> module;
  AudioServerPlugInDriverRef driver = nullptr;
  HostTable* table = nullptr;
};

namespace {

// Never destroyed, like the table list it guards, so both can still be used while static objects
// are torn down at exit.
std::mutex& TablesMutex() {
  static std::mutex* mutex = new std::mutex;
  return *mutex;
}

// Keeps every host table reachable for the whole process.
std::vector<void*>& Tables() {
  static std::vector<void*>* tables = new std::vector<void*>;
  return *tables;
}

// Selectors whose value is one object ID or a list of them. GetPropertyData translates just these;
// a selector of this kind left out would hand callers the driver's own numbers.
bool HoldsObjectIDs(AudioObjectPropertySelector selector) {
  switch (selector) {
    case kAudioObjectPropertyOwner:
    case kAudioObjectPropertyOwnedObjects:
    case kAudioPlugInPropertyDeviceList:
    case kAudioDevicePropertyStreams:
    case kAudioObjectPropertyControlList:
      return true;
    default:
      return false;
  }
}

// The text of a string object, or "" for none.
std::string TextOf(CFStringRef text) {
  if (text == nullptr) return "";
  // An upper bound, as the length counts UTF-16 units and one unit can take several UTF-8 bytes.
  // The extra byte is for the terminating null.
  const CFIndex size =
      CFStringGetMaximumSizeForEncoding(CFStringGetLength(text), kCFStringEncodingUTF8) + 1;
  std::string buffer(static_cast<size_t>(size), '\0');
  if (!CFStringGetCString(text, buffer.data(), size, kCFStringEncodingUTF8)) return "";
  // Cuts the buffer back from the upper bound to the text that was written.
  buffer.resize(std::char_traits<char>::length(buffer.c_str()));
  return buffer;
}

// Matches HostTimeNow, whose ticks are nanoseconds.
constexpr Float64 kHostTicksPerSecond = 1e9;

}  // namespace

std::optional<std::string> ConfiguredPluginFolder() {
  // When the variable is set it decides alone: an empty value or "none" means no plug-ins, and the
  // default folder is not tried.
  if (const char* value = std::getenv("DORTALUNE_SIM_PLUGIN_DIR")) {
    const std::string folder(value);
    if (folder.empty() || folder == "none") return std::nullopt;
    return folder;
  }
  // The running program's own folder; bin/ sits beside the plug-in folder,
  // in the build tree as in an install prefix.
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  // For /opt/x/bin/tool the parent is /opt/x/bin, to which the relative path from the build is
  // added. Normalising folds any ".." in the text without looking at the disk.
  return (program.parent_path() / KD_SIM_PLUGIN_DIR_FROM_BIN).lexically_normal().string();
}

// The time scale of every host time in the simulation. It is monotonic, so changes to the wall
// clock do not move it: 2 s and 5 ns give 2000000005.
UInt64 HostTimeNow() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<UInt64>(now.tv_sec) * 1000000000u + static_cast<UInt64>(now.tv_nsec);
}

PluginHost::PluginHost() = default;

// Shuts down in the order the drivers need: I/O that is still running is stopped, then each driver
// is cut off from the host and released, then the modules go.
PluginHost::~PluginHost() {
  std::multiset<std::pair<AudioObjectID, UInt32>> started;
  {
    std::lock_guard lock(started_mutex_);
    // Taken out under the lock and walked without it, so that no driver is called with the mutex
    // held.
    started.swap(started_);
  }
  for (const auto& [device, client] : started) {
    if (std::optional<ObjectRef> ref = Find(device)) {
      AudioServerPlugInDriverRef driver = plugins_[ref->plugin]->driver;
      (*driver)->StopIO(driver, ref->driver_id, client);
    }
  }
  for (auto& plugin : plugins_) {
    // Cleared before the release, so a notification the driver sends while it is being released
    // does not reach a host that is half gone.
    plugin->table->host.store(nullptr);
    (*plugin->driver)->Release(plugin->driver);
  }
  // Unload the modules last, after every call into them.
  plugins_.clear();
}

// Loads each plug-in that has a ".factory" manifest in the folder. A plug-in that fails adds an
// entry to the result and the rest are still loaded; an empty result means that all loaded or that
// there were none.
std::vector<LoadFailure> PluginHost::LoadFolder(const std::string& folder) {
  std::vector<LoadFailure> failures;
  std::error_code error;
  std::filesystem::directory_iterator entries(folder, error);
  if (error) {
    failures.push_back({LoadError::kFolderUnreadable, folder, error.message(), 0});
    return failures;
  }
  std::vector<std::filesystem::path> manifests;
  for (const auto& entry : entries) {
    if (entry.path().extension() == ".factory") manifests.push_back(entry.path());
  }
  // A directory lists its entries in no fixed order. Sorting makes load order, and with it the
  // plug-in index and the order of devices, the same from run to run.
  std::sort(manifests.begin(), manifests.end());
  for (const auto& manifest : manifests) {
    const std::optional<std::string> factory = PluginModule::ReadManifest(manifest.string());
    if (!factory) {
      failures.push_back({LoadError::kManifestUnreadable, manifest.string(), "", 0});
      continue;
    }
    std::filesystem::path module = manifest;
    // The module stands beside its manifest under the same name: echo.factory belongs to echo.so.
    module.replace_extension(".so");
    if (std::optional<LoadFailure> failure = LoadModule(module.string(), *factory)) {
      failures.push_back(*failure);
    }
  }
  return failures;
}

// Takes a module from file to initialised driver. Nothing is added to the host until Initialize
// has succeeded, so a failed load leaves no plug-in, object ID or device behind.
std::optional<LoadFailure> PluginHost::LoadModule(const std::string& module_path,
                                                  const std::string& factory_name) {
  PluginModuleResult opened = PluginModule::Open(module_path, factory_name);
  if (opened.failure) return opened.failure;

  void* unknown = opened.module->factory()(kCFAllocatorDefault, kAudioServerPlugInTypeUUID);
  // A factory answers null when it does not make the plug-in type asked for.
  if (unknown == nullptr) return LoadFailure{LoadError::kFactoryRefused, module_path, "", 0};
  auto unknown_ref = static_cast<AudioServerPlugInDriverRef>(unknown);
  // The factory returns a general interface with one reference. The driver interface queried from
  // it carries its own, so the first is released whether or not the query worked.
  void* driver_interface = nullptr;
  const HRESULT answer =
      (*unknown_ref)
          ->QueryInterface(unknown, CFUUIDGetUUIDBytes(kAudioServerPlugInDriverInterfaceUUID),
                           &driver_interface);
  (*unknown_ref)->Release(unknown);
  if (answer != S_OK || driver_interface == nullptr) {
    return LoadFailure{LoadError::kNoDriverInterface, module_path, "", answer};
  }
  auto driver = static_cast<AudioServerPlugInDriverRef>(driver_interface);

  auto plugin = std::make_unique<Plugin>();
  plugin->module = std::move(opened.module);
  plugin->driver = driver;
  // Made before Initialize because the driver receives it there and may keep the pointer for later
  // calls. The index is the place the plug-in gets in `plugins_` if it succeeds.
  plugin->table = new HostTable{{&OnPropertiesChanged, &OnCopyFromStorage, &OnWriteToStorage,
                                 &OnDeleteFromStorage, &OnRequestDeviceConfigurationChange},
                                {this},
                                plugins_.size(),
                                driver};
  {
    std::lock_guard lock(TablesMutex());
    Tables().push_back(plugin->table);
  }
  const OSStatus status = (*driver)->Initialize(driver, &plugin->table->interface);
  if (status != kAudioHardwareNoError) {
    // The table itself stays allocated, as the driver has seen its address; only its way back to
    // this host is closed.
    plugin->table->host.store(nullptr);
    (*driver)->Release(driver);
    return LoadFailure{LoadError::kInitializeFailed, module_path, "", status};
  }
  plugins_.push_back(std::move(plugin));
  {
    std::lock_guard lock(ids_mutex_);
    // Keeps `device_lists_` as long as `plugins_`, since both are indexed by plug-in. ReadDevices
    // below writes into this slot.
    device_lists_.emplace_back();
  }
  // Called for its side effect: the plug-in object gets its host ID before any of its devices do.
  HostID(plugins_.size() - 1, kAudioObjectPlugInObject);
  ReadDevices(plugins_.size() - 1);
  return std::nullopt;
}

size_t PluginHost::PluginCount() const {
  return plugins_.size();
}

std::vector<AudioObjectID> PluginHost::PluginObjectIDs() const {
  std::vector<AudioObjectID> ids;
  for (size_t i = 0; i < plugins_.size(); ++i) ids.push_back(HostID(i, kAudioObjectPlugInObject));
  return ids;
}

// Object IDs and client IDs come from the same counter, so a client ID made here never equals the
// ID of an object.
AudioObjectID PluginHost::NewObjectID() {
  return next_id_.fetch_add(1);
}

// Returns the host's ID for a driver's object and makes one when the object is first seen. Two
// plug-ins may both use 2 for a device; the pair of plug-in and number keeps them apart. Unknown
// stays unknown.
AudioObjectID PluginHost::HostID(size_t plugin, AudioObjectID driver_id) const {
  if (driver_id == kAudioObjectUnknown) return kAudioObjectUnknown;
  std::lock_guard lock(ids_mutex_);
  auto found = by_driver_id_.find({plugin, driver_id});
  if (found != by_driver_id_.end()) return found->second;
  const AudioObjectID id = next_id_.fetch_add(1);
  // Both maps change under one lock, so an ID that was handed out can also be found in the other
  // direction.
  by_driver_id_.emplace(std::make_pair(plugin, driver_id), id);
  by_host_id_.emplace(id, ObjectRef{plugin, driver_id});
  return id;
}

std::optional<PluginHost::ObjectRef> PluginHost::Find(AudioObjectID object) const {
  std::lock_guard lock(ids_mutex_);
  auto found = by_host_id_.find(object);
  if (found == by_host_id_.end()) return std::nullopt;
  return found->second;
}

// Returns a copy, so the lock is not held while the caller goes on to call the driver, which may
// call back into the host.
std::optional<PluginHost::DeviceRecord> PluginHost::FindDevice(AudioObjectID device) const {
  std::lock_guard lock(ids_mutex_);
  auto found = devices_.find(device);
  if (found == devices_.end()) return std::nullopt;
  return found->second;
}

// Reads the device list of one plug-in, with the first stream each way and the nominal rate of
// each device. Streams and rate are kept in the record, so I/O calls need not ask the driver for
// them every time.
void PluginHost::ReadDevices(size_t plugin) const {
  AudioServerPlugInDriverRef driver = plugins_[plugin]->driver;
  // Reads a list of IDs in the driver's own numbering. Failure gives an empty list, which the
  // callers treat as having no such objects.
  const auto read_ids = [driver](AudioObjectID object, AudioObjectPropertyAddress address) {
    std::vector<AudioObjectID> ids;
    UInt32 size = 0;
    if ((*driver)->GetPropertyDataSize(driver, object, 0, &address, 0, nullptr, &size) != 0) {
      return ids;
    }
    ids.resize(size / sizeof(AudioObjectID));
    UInt32 written = 0;
    const auto bytes = static_cast<UInt32>(ids.size() * sizeof(AudioObjectID));
    if ((*driver)->GetPropertyData(driver, object, 0, &address, 0, nullptr, bytes, &written,
                                   ids.data()) != 0) {
      ids.clear();
    }
    // The list may have become shorter between the two calls. If room was made for three IDs and 8
    // bytes were written, two are kept.
    ids.resize(std::min<size_t>(ids.size(), written / sizeof(AudioObjectID)));
    return ids;
  };

  std::vector<AudioObjectID> host_ids;
  for (AudioObjectID device :
       read_ids(kAudioObjectPlugInObject, GlobalAddress(kAudioPlugInPropertyDeviceList))) {
    // Zero stands for no stream, and for a rate that is not known; the code that uses the record
    // tests for both.
    DeviceRecord record{plugin, device, 0, 0, 0.0};
    const std::vector<AudioObjectID> outputs = read_ids(
        device, ScopedAddress(kAudioDevicePropertyStreams, kAudioObjectPropertyScopeOutput));
    const std::vector<AudioObjectID> inputs = read_ids(
        device, ScopedAddress(kAudioDevicePropertyStreams, kAudioObjectPropertyScopeInput));
    if (!outputs.empty()) record.driver_output_stream = outputs.front();
    if (!inputs.empty()) record.driver_input_stream = inputs.front();
    const AudioObjectPropertyAddress rate = GlobalAddress(kAudioDevicePropertyNominalSampleRate);
    UInt32 written = 0;
    (*driver)->GetPropertyData(driver, device, 0, &rate, 0, nullptr, sizeof record.sample_rate,
                               &written, &record.sample_rate);
    // Done before the lock below, as HostID takes the same mutex and it cannot be locked twice by
    // one thread.
    const AudioObjectID host_id = HostID(plugin, device);
    host_ids.push_back(host_id);
    std::lock_guard lock(ids_mutex_);
    devices_[host_id] = record;
  }
  std::lock_guard lock(ids_mutex_);
  // Replaced as a whole, so DeviceIDs sees the old list or the new one and no mixture. Records of
  // devices that have left the list stay in `devices_`, and their clients can still be stopped.
  device_lists_[plugin] = std::move(host_ids);
}

void PluginHost::RefreshIfChanged() const {
  // The flag is cleared before reading, not after. A change reported while the read is going on
  // sets it again and leads to another read, where clearing it afterwards would lose that change.
  if (!changed_.exchange(false)) return;
  for (size_t i = 0; i < plugins_.size(); ++i) ReadDevices(i);
}

// Lists devices by plug-in in load order, and within a plug-in in the order its driver gives.
std::vector<AudioObjectID> PluginHost::DeviceIDs() const {
  RefreshIfChanged();
  std::lock_guard lock(ids_mutex_);
  std::vector<AudioObjectID> ids;
  for (const auto& list : device_lists_) ids.insert(ids.end(), list.begin(), list.end());
  return ids;
}

std::optional<AudioObjectID> PluginHost::FindDeviceByUID(std::string_view uid) const {
  for (AudioObjectID device : DeviceIDs()) {
    // A device whose UID cannot be read compares unequal to any text and is passed over. The first
    // match wins.
    if (StringProperty(device, GlobalAddress(kAudioDevicePropertyDeviceUID)) == uid) return device;
  }
  return std::nullopt;
}

bool PluginHost::HasObject(AudioObjectID object) const {
  return Find(object).has_value();
}

bool PluginHost::HasProperty(AudioObjectID object,
                             const AudioObjectPropertyAddress& address) const {
  const std::optional<ObjectRef> ref = Find(object);
  if (!ref) return false;
  AudioServerPlugInDriverRef driver = plugins_[ref->plugin]->driver;
  return (*driver)->HasProperty(driver, ref->driver_id, 0, &address) != 0;
}

// Like the other property calls, this answers with a bad-object error for an ID the host has not
// given out, without asking any driver.
OSStatus PluginHost::IsPropertySettable(AudioObjectID object,
                                        const AudioObjectPropertyAddress& address,
                                        Boolean* out_settable) const {
  const std::optional<ObjectRef> ref = Find(object);
  if (!ref) return kAudioHardwareBadObjectError;
  AudioServerPlugInDriverRef driver = plugins_[ref->plugin]->driver;
  return (*driver)->IsPropertySettable(driver, ref->driver_id, 0, &address, out_settable);
}

OSStatus PluginHost::GetPropertyDataSize(AudioObjectID object,
                                         const AudioObjectPropertyAddress& address,
                                         UInt32 qualifier_size, const void* qualifier,
                                         UInt32* out_size) const {
  const std::optional<ObjectRef> ref = Find(object);
  if (!ref) return kAudioHardwareBadObjectError;
  AudioServerPlugInDriverRef driver = plugins_[ref->plugin]->driver;
  return (*driver)->GetPropertyDataSize(driver, ref->driver_id, 0, &address, qualifier_size,
                                        qualifier, out_size);
}

// On entry `io_size` is the room in `out_data`, on success the bytes that were filled; on failure
// it is left as it was.
OSStatus PluginHost::GetPropertyData(AudioObjectID object,
                                     const AudioObjectPropertyAddress& address,
                                     UInt32 qualifier_size, const void* qualifier, UInt32* io_size,
                                     void* out_data) const {
  if (io_size == nullptr) return kAudioHardwareIllegalOperationError;
  const std::optional<ObjectRef> ref = Find(object);
  if (!ref) return kAudioHardwareBadObjectError;
  AudioServerPlugInDriverRef driver = plugins_[ref->plugin]->driver;
  UInt32 written = 0;
  const OSStatus status = (*driver)->GetPropertyData(
      driver, ref->driver_id, 0, &address, qualifier_size, qualifier, *io_size, &written, out_data);
  if (status != kAudioHardwareNoError) return status;
  *io_size = std::min(written, *io_size);
  TranslateObjectIDs(ref->plugin, address, *io_size, out_data);
  return status;
}

void PluginHost::TranslateObjectIDs(size_t plugin, const AudioObjectPropertyAddress& address,
                                    UInt32 size, void* data) const {
  if (!HoldsObjectIDs(address.mSelector) || data == nullptr) return;
  auto* bytes = static_cast<unsigned char*>(data);
  // Changes whole IDs only. In 10 bytes the IDs at offsets 0 and 4 are translated and the last two
  // bytes left alone. Copying in and out allows for a buffer that is not aligned.
  for (UInt32 offset = 0; offset + sizeof(AudioObjectID) <= size; offset += sizeof(AudioObjectID)) {
    AudioObjectID id;
    std::memcpy(&id, bytes + offset, sizeof id);
    id = HostID(plugin, id);
    std::memcpy(bytes + offset, &id, sizeof id);
  }
}

OSStatus PluginHost::SetPropertyData(AudioObjectID object,
                                     const AudioObjectPropertyAddress& address,
                                     UInt32 qualifier_size, const void* qualifier, UInt32 size,
                                     const void* data) {
  const std::optional<ObjectRef> ref = Find(object);
  if (!ref) return kAudioHardwareBadObjectError;
  AudioServerPlugInDriverRef driver = plugins_[ref->plugin]->driver;
  return (*driver)->SetPropertyData(driver, ref->driver_id, 0, &address, qualifier_size, qualifier,
                                    size, data);
}

// For properties whose value is a CFString and no others, since the result is treated as one.
// Nullopt means that the read failed; a null string gives "".
std::optional<std::string> PluginHost::StringProperty(
    AudioObjectID object, const AudioObjectPropertyAddress& address) const {
  CFStringRef text = nullptr;
  UInt32 size = sizeof text;
  if (GetPropertyData(object, address, 0, nullptr, &size, &text) != kAudioHardwareNoError) {
    return std::nullopt;
  }
  std::string result = TextOf(text);
  // The caller of a string property owns the reference it gets, so it is given back once the text
  // is copied.
  if (text != nullptr) CFRelease(text);
  return result;
}

std::optional<std::vector<AudioObjectID>> PluginHost::ObjectListProperty(
    AudioObjectID object, const AudioObjectPropertyAddress& address) const {
  UInt32 size = 0;
  if (GetPropertyDataSize(object, address, 0, nullptr, &size) != kAudioHardwareNoError) {
    return std::nullopt;
  }
  std::vector<AudioObjectID> ids(size / sizeof(AudioObjectID));
  size = static_cast<UInt32>(ids.size() * sizeof(AudioObjectID));
  if (GetPropertyData(object, address, 0, nullptr, &size, ids.data()) != kAudioHardwareNoError) {
    return std::nullopt;
  }
  // The second call has set `size` to what was really filled, which can be less than the first
  // call announced.
  ids.resize(size / sizeof(AudioObjectID));
  return ids;
}

// Gives the first output stream only; a device without one, or an unknown device, gives nullopt.
std::optional<AudioObjectID> PluginHost::OutputStream(AudioObjectID device) const {
  RefreshIfChanged();
  const std::optional<DeviceRecord> record = FindDevice(device);
  if (!record || record->driver_output_stream == 0) return std::nullopt;
  return HostID(record->plugin, record->driver_output_stream);
}

std::optional<AudioObjectID> PluginHost::InputStream(AudioObjectID device) const {
  RefreshIfChanged();
  const std::optional<DeviceRecord> record = FindDevice(device);
  if (!record || record->driver_input_stream == 0) return std::nullopt;
  return HostID(record->plugin, record->driver_input_stream);
}

// The client must be added before its I/O starts, and `client_id` is what the later calls refer to
// it by. NewObjectID supplies a number that is not in use.
OSStatus PluginHost::AddClient(AudioObjectID device, UInt32 client_id, pid_t process_id) {
  const std::optional<DeviceRecord> record = FindDevice(device);
  if (!record) return kAudioHardwareBadDeviceError;
  AudioServerPlugInDriverRef driver = plugins_[record->plugin]->driver;
  const AudioServerPlugInClientInfo info{client_id, process_id, true, nullptr};
  return (*driver)->AddDeviceClient(driver, record->driver_device, &info);
}

OSStatus PluginHost::RemoveClient(AudioObjectID device, UInt32 client_id) {
  const std::optional<DeviceRecord> record = FindDevice(device);
  if (!record) return kAudioHardwareBadDeviceError;
  AudioServerPlugInDriverRef driver = plugins_[record->plugin]->driver;
  const AudioServerPlugInClientInfo info{client_id, 0, true, nullptr};
  return (*driver)->RemoveDeviceClient(driver, record->driver_device, &info);
}

OSStatus PluginHost::StartIO(AudioObjectID device, UInt32 client_id) {
  const std::optional<DeviceRecord> record = FindDevice(device);
  if (!record) return kAudioHardwareBadDeviceError;
  AudioServerPlugInDriverRef driver = plugins_[record->plugin]->driver;
  const OSStatus status = (*driver)->StartIO(driver, record->driver_device, client_id);
  if (status == kAudioHardwareNoError) {
    std::lock_guard lock(started_mutex_);
    // Noted only after the driver agreed, so the destructor stops just what really runs. This is a
    // multiset: a client started twice is held twice and needs two stops.
    started_.emplace(device, client_id);
  }
  return status;
}

OSStatus PluginHost::StopIO(AudioObjectID device, UInt32 client_id) {
  const std::optional<DeviceRecord> record = FindDevice(device);
  if (!record) return kAudioHardwareBadDeviceError;
  AudioServerPlugInDriverRef driver = plugins_[record->plugin]->driver;
  const OSStatus status = (*driver)->StopIO(driver, record->driver_device, client_id);
  if (status == kAudioHardwareNoError) {
    std::lock_guard lock(started_mutex_);
    auto found = started_.find({device, client_id});
    // Erases by iterator to remove one entry. Erasing by value would drop every start of this
    // client at once.
    if (found != started_.end()) started_.erase(found);
  }
  return status;
}

OSStatus PluginHost::GetZeroTimeStamp(AudioObjectID device, UInt32 client_id,
                                      Float64* out_sample_time, UInt64* out_host_time,
                                      UInt64* out_seed) const {
  const std::optional<DeviceRecord> record = FindDevice(device);
  if (!record) return kAudioHardwareBadDeviceError;
  AudioServerPlugInDriverRef driver = plugins_[record->plugin]->driver;
  return (*driver)->GetZeroTimeStamp(driver, record->driver_device, client_id, out_sample_time,
                                     out_host_time, out_seed);
}

// Estimates where the device is now from its last zero time stamp and the time passed since.
// Nullopt when the device is unknown, its rate is not known or the driver gives no stamp.
std::optional<Float64> PluginHost::CurrentSampleTime(AudioObjectID device, UInt32 client_id) const {
  const std::optional<DeviceRecord> record = FindDevice(device);
  if (!record || record->sample_rate <= 0.0) return std::nullopt;
  Float64 sample_time = 0.0;
  UInt64 host_time = 0;
  UInt64 seed = 0;
  if (GetZeroTimeStamp(device, client_id, &sample_time, &host_time, &seed) != 0) {
    return std::nullopt;
  }
  const UInt64 now = HostTimeNow();
  // The difference is unsigned, so a stamp in the future must not be subtracted; its own sample
  // time is returned then. From 4800, 10 ms later at 48000 Hz, the result is 4800 + 480 = 5280.
  if (now > host_time) {
    sample_time +=
        static_cast<Float64>(now - host_time) * record->sample_rate / kHostTicksPerSecond;
  }
  return sample_time;
}

OSStatus PluginHost::RunOutputCycle(AudioObjectID device, UInt32 client_id,
                                    Float64 output_sample_time, std::span<Float32> mix) {
  return RunCycleOperations(device, client_id, output_sample_time, mix, true);
}

OSStatus PluginHost::RunInputCycle(AudioObjectID device, UInt32 client_id,
                                   Float64 input_sample_time, std::span<Float32> buffer) {
  return RunCycleOperations(device, client_id, input_sample_time, buffer, false);
}

// Runs one I/O cycle as the server would: reads the device's clock, fills in the cycle's times,
// then takes the driver through each operation of the given direction. The first error ends the
// cycle.
OSStatus PluginHost::RunCycleOperations(AudioObjectID device, UInt32 client_id, Float64 sample_time,
                                        std::span<Float32> buffer, bool output) {
  const std::optional<DeviceRecord> record = FindDevice(device);
  if (!record) return kAudioHardwareBadDeviceError;
  // The driver interface counts frames in 32 bits, so a longer buffer is refused here and not cut
  // short by the cast below.
  if (buffer.size() > UINT32_MAX) return kAudioHardwareIllegalOperationError;
  const AudioObjectID stream = output ? record->driver_output_stream : record->driver_input_stream;
  if (stream == 0) return kAudioHardwareBadStreamError;
  AudioServerPlugInDriverRef driver = plugins_[record->plugin]->driver;
  const AudioObjectID driver_device = record->driver_device;
  const auto frames = static_cast<UInt32>(buffer.size());

  Float64 zero_sample_time = 0.0;
  UInt64 zero_host_time = 0;
  UInt64 seed = 0;
  OSStatus status = (*driver)->GetZeroTimeStamp(driver, driver_device, client_id, &zero_sample_time,
                                                &zero_host_time, &seed);
  if (status != kAudioHardwareNoError) return status;

  // At 48000 Hz a frame lasts about 20833.33 ticks. An unknown rate gives 0 and avoids a division
  // by zero.
  const Float64 ticks_per_frame =
      record->sample_rate > 0.0 ? kHostTicksPerSecond / record->sample_rate : 0.0;
  AudioTimeStamp stamp{};
  stamp.mSampleTime = sample_time;
  stamp.mHostTime = HostTimeNow();
  stamp.mRateScalar = 1.0;
  stamp.mFlags = kAudioTimeStampSampleHostTimeValid | kAudioTimeStampRateScalarValid;
  AudioServerPlugInIOCycleInfo cycle{};
  cycle.mIOCycleCounter = cycle_counter_.fetch_add(1);
  cycle.mNominalIOBufferFrameSize = frames;
  cycle.mCurrentTime = stamp;
  // The current time is the device's last zero time stamp, while the requested sample time goes
  // into the output or input time, depending on the direction.
  cycle.mCurrentTime.mSampleTime = zero_sample_time;
  cycle.mCurrentTime.mHostTime = zero_host_time;
  (output ? cycle.mOutputTime : cycle.mInputTime) = stamp;
  cycle.mMainHostTicksPerFrame = ticks_per_frame;
  cycle.mDeviceHostTicksPerFrame = ticks_per_frame;

  // The order matters: a mix is processed before it is written, and input is read before it is
  // processed. Both steps work on the same buffer.
  const UInt32 output_operations[] = {kAudioServerPlugInIOOperationProcessMix,
                                      kAudioServerPlugInIOOperationWriteMix};
  const UInt32 input_operations[] = {kAudioServerPlugInIOOperationReadInput,
                                     kAudioServerPlugInIOOperationProcessInput};
  for (UInt32 operation : output ? output_operations : input_operations) {
    Boolean will_do = false;
    Boolean in_place = true;
    status = (*driver)->WillDoIOOperation(driver, driver_device, client_id, operation, &will_do,
                                          &in_place);
    if (status != kAudioHardwareNoError) return status;
    // A driver takes part only in the operations it says it will do; one that declines both makes
    // the cycle succeed with the buffer untouched.
    if (!will_do) continue;
    status =
        (*driver)->BeginIOOperation(driver, driver_device, client_id, operation, frames, &cycle);
    if (status != kAudioHardwareNoError) return status;
    status = (*driver)->DoIOOperation(driver, driver_device, stream, client_id, operation, frames,
                                      &cycle, buffer.data(), nullptr);
    // Called even when the operation failed, so that each begin that succeeded has its end. The
    // error of the operation itself is returned before one from the end.
    const OSStatus ended =
        (*driver)->EndIOOperation(driver, driver_device, client_id, operation, frames, &cycle);
    if (status != kAudioHardwareNoError) return status;
    if (ended != kAudioHardwareNoError) return ended;
  }
  return kAudioHardwareNoError;
}

UInt64 PluginHost::PropertiesChangedCount() const {
  return properties_changed_.load();
}

// Together with DriverObjectID this gives what is needed to call a driver directly, in its own
// numbering. An unknown object gives null here and the unknown ID there.
AudioServerPlugInDriverRef PluginHost::DriverOf(AudioObjectID object) const {
  const std::optional<ObjectRef> ref = Find(object);
  return ref ? plugins_[ref->plugin]->driver : nullptr;
}

AudioObjectID PluginHost::DriverObjectID(AudioObjectID object) const {
  const std::optional<ObjectRef> ref = Find(object);
  return ref ? ref->driver_id : AudioObjectID{kAudioObjectUnknown};
}

// Gets from the reference a driver holds back to the host; null once that host is gone.
PluginHost* PluginHost::HostOf(AudioServerPlugInHostRef host) {
  if (host == nullptr) return nullptr;
  // The interface is the table's first member.
  return reinterpret_cast<const HostTable*>(host)->host.load();
}

OSStatus PluginHost::OnPropertiesChanged(AudioServerPlugInHostRef host, AudioObjectID, UInt32,
                                         const AudioObjectPropertyAddress*) {
  if (PluginHost* self = HostOf(host)) {
    // Counts notifications, not changed properties: one call that reports three addresses adds 1.
    self->properties_changed_.fetch_add(1);
    // Only marks the records as old. Reading them here would call the driver from within its own
    // notification, possibly while it holds its locks.
    self->changed_.store(true);
  }
  return kAudioHardwareNoError;
}

// The simulation stores nothing for a driver. Every read reports that the key is unknown, and
// writes and deletions below succeed without effect, so a driver has to start from its defaults.
OSStatus PluginHost::OnCopyFromStorage(AudioServerPlugInHostRef, CFStringRef,
                                       CFPropertyListRef* out_data) {
  if (out_data != nullptr) *out_data = nullptr;
  return kAudioHardwareUnknownPropertyError;
}

OSStatus PluginHost::OnWriteToStorage(AudioServerPlugInHostRef, CFStringRef, CFPropertyListRef) {
  return kAudioHardwareNoError;
}

OSStatus PluginHost::OnDeleteFromStorage(AudioServerPlugInHostRef, CFStringRef) {
  return kAudioHardwareNoError;
}

OSStatus PluginHost::OnRequestDeviceConfigurationChange(AudioServerPlugInHostRef host,
                                                        AudioObjectID device, UInt64 action,
                                                        void* info) {
  if (host == nullptr) return kAudioHardwareIllegalOperationError;
  // The server performs the change at once, on the requesting thread.
  AudioServerPlugInDriverRef driver = reinterpret_cast<const HostTable*>(host)->driver;
  return (*driver)->PerformDeviceConfigurationChange(driver, device, action, info);
}

// Made on first use, by one thread while others wait. It is never destroyed, so its plug-ins stay
// loaded until the process ends. Without a configured folder the host exists but has no plug-ins.
PluginHost& SharedPluginHost() {
  static PluginHost* host = [] {
    auto* made = new PluginHost;
    if (std::optional<std::string> folder = ConfiguredPluginFolder()) made->LoadFolder(*folder);
    return made;
  }();
  return *host;
}

}  // namespace sim
