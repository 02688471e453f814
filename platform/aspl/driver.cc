/*
 * Turns the host's C function table into calls on the driver's C++ objects. The constructor fills
 * that table and ties it to the driver through a small reference struct, which the entries turn
 * back into the driver. Property calls then resolve an object id through the context's dispatcher,
 * while device and IO calls need an id that names a Device. A lookup yields a shared pointer, so
 * the object stays alive until the call returns. Initialize must run before objects can notify the
 * host, since it stores the host pointer they send through.
 */
#include <CoreFoundation/CFPlugInCOM.h>

#include <aspl/Driver.hpp>

namespace aspl {

// The driver interface's entries. Each finds the driver behind the
// reference and the object the call names; exceptions never leave them.
struct DriverEntries {
  // Hands out the driver's one interface under either of two ids. A caller that gets S_OK also
  // gets a reference to give back through Release; an unknown id leaves the count alone and sets
  // the output to null.
  static HRESULT QueryInterface(void* driver_ref, REFIID uuid, LPVOID* out_interface) {
    Driver* driver = Driver::FromReference(driver_ref);
    if (driver == nullptr || out_interface == nullptr) return E_POINTER;
    CFUUIDRef requested = CFUUIDCreateFromUUIDBytes(kCFAllocatorDefault, uuid);
    if (requested == nullptr) return E_UNEXPECTED;
    const bool known = CFEqual(requested, IUnknownUUID) ||
                       CFEqual(requested, kAudioServerPlugInDriverInterfaceUUID);
    // The create call made this function the owner, so the UUID is released on both paths, once
    // the comparison is done with it.
    CFRelease(requested);
    if (!known) {
      *out_interface = nullptr;
      return E_NOINTERFACE;
    }
    // Counted before the pointer is handed over, as COM expects a returned interface to carry a
    // reference of its own.
    driver->references_.fetch_add(1);
    *out_interface = driver->GetReference();
    return S_OK;
  }

  static ULONG AddRef(void* driver_ref) {
    Driver* driver = Driver::FromReference(driver_ref);
    if (driver == nullptr) return 0;
    // fetch_add returns the old count, so one is added to report the new one: from 1 it returns 2.
    return driver->references_.fetch_add(1) + 1;
  }

  // Lowers the count but not past zero: at 2 it stores 1 and returns 1, at 0 it stores nothing and
  // returns 0. Reaching zero destroys nothing here.
  static ULONG Release(void* driver_ref) {
    Driver* driver = Driver::FromReference(driver_ref);
    if (driver == nullptr) return 0;
    ULONG count = driver->references_.load();
    // A failed exchange reloads `count` with the current value, so the loop tries again with fresh
    // data and checks for zero again. A plain subtraction at zero would wrap the unsigned count.
    while (count > 0 && !driver->references_.compare_exchange_weak(count, count - 1)) {
    }
    return count > 0 ? count - 1 : 0;
  }

  static OSStatus Initialize(AudioServerPlugInDriverRef driver_ref, AudioServerPlugInHostRef host) {
    Driver* driver = Driver::FromReference(driver_ref);
    if (driver == nullptr) return kAudioHardwareBadObjectError;
    // From here on Object::NotifyPropertiesChanged finds a host in the shared context; until then
    // it drops its notifications.
    driver->context_->Host.store(host);
    driver->context_->Tracer->Message("Driver::Initialize()");
    return kAudioHardwareNoError;
  }

  // The host cannot make or remove devices through this driver, so this entry and DestroyDevice
  // refuse without looking at the reference.
  static OSStatus CreateDevice(AudioServerPlugInDriverRef, CFDictionaryRef,
                               const AudioServerPlugInClientInfo*, AudioObjectID*) {
    return kAudioHardwareUnsupportedOperationError;
  }

  static OSStatus DestroyDevice(AudioServerPlugInDriverRef, AudioObjectID) {
    return kAudioHardwareUnsupportedOperationError;
  }

  // A null reference and an unknown id both give null, so callers report one status for either.
  // The result must be held for as long as the object is used, because the dispatcher itself owns
  // nothing.
  static std::shared_ptr<Object> FindObject(AudioServerPlugInDriverRef driver_ref,
                                            AudioObjectID id) {
    Driver* driver = Driver::FromReference(driver_ref);
    if (driver == nullptr) return nullptr;
    return driver->context_->Dispatcher->FindObject(id);
  }

  // The status of `call()`; anything it throws becomes a failing status.
  template <typename Call>
  static OSStatus Guarded(Call call) noexcept {
    // An exception must not cross into the host's C code. As the function is noexcept, one that
    // got past the handler would end the process.
    try {
      return call();
    } catch (...) {
      return kAudioHardwareUnspecifiedError;
    }
  }

  // `call(device)` for the device `device_id`, guarded.
  template <typename Call>
  static OSStatus OnDevice(AudioServerPlugInDriverRef driver_ref, AudioObjectID device_id,
                           Call call) {
    // The lookup sits inside the guard too, since locking the dispatcher's mutex can throw.
    return Guarded([&] {
      // The cast gives null for an id that names another kind of object, such as a mute control,
      // so that case ends in the same bad-device status as an unknown id.
      std::shared_ptr<Device> device =
          std::dynamic_pointer_cast<Device>(FindObject(driver_ref, device_id));
      return device ? call(*device) : OSStatus{kAudioHardwareBadDeviceError};
    });
  }

  // `call(object, *address)` for the object `object_id`, guarded.
  template <typename Call>
  static OSStatus OnObject(AudioServerPlugInDriverRef driver_ref, AudioObjectID object_id,
                           const AudioObjectPropertyAddress* address, Call call) {
    return Guarded([&] {
      std::shared_ptr<Object> object = FindObject(driver_ref, object_id);
      // The object is checked before the address, so a bad id is what gets reported when both are
      // wrong. Spelling out OSStatus keeps the lambda's deduced return type the same on each path.
      if (!object) return OSStatus{kAudioHardwareBadObjectError};
      if (address == nullptr) return OSStatus{kAudioHardwareIllegalOperationError};
      return call(*object, *address);
    });
  }

  // The info is checked once the device is found, so a bad device id is reported first. The device
  // gets just the client id and process id, not the host's struct.
  static OSStatus AddDeviceClient(AudioServerPlugInDriverRef driver_ref, AudioObjectID device_id,
                                  const AudioServerPlugInClientInfo* info) {
    return OnDevice(driver_ref, device_id, [&](Device& device) {
      if (info == nullptr) return OSStatus{kAudioHardwareIllegalOperationError};
      return device.AddClient({info->mClientID, info->mProcessID});
    });
  }

  // Builds the same pair of ids as AddDeviceClient, which lets a device match the client it was
  // told about.
  static OSStatus RemoveDeviceClient(AudioServerPlugInDriverRef driver_ref, AudioObjectID device_id,
                                     const AudioServerPlugInClientInfo* info) {
    return OnDevice(driver_ref, device_id, [&](Device& device) {
      if (info == nullptr) return OSStatus{kAudioHardwareIllegalOperationError};
      return device.RemoveClient({info->mClientID, info->mProcessID});
    });
  }

  // The action number and the info pointer go through unread; only the device gives them a
  // meaning. A requested change ends either here or in AbortDeviceConfigurationChange.
  static OSStatus PerformDeviceConfigurationChange(AudioServerPlugInDriverRef driver_ref,
                                                   AudioObjectID device_id, UInt64 action,
                                                   void* info) {
    return OnDevice(driver_ref, device_id, [&](Device& device) {
      return device.PerformConfigurationChange(action, info);
    });
  }

  static OSStatus AbortDeviceConfigurationChange(AudioServerPlugInDriverRef driver_ref,
                                                 AudioObjectID device_id, UInt64 action,
                                                 void* info) {
    return OnDevice(driver_ref, device_id,
                    [&](Device& device) { return device.AbortConfigurationChange(action, info); });
  }

  // A Boolean result has no room for a status, so the lambda leaves its answer in `has` and the
  // status is dropped. Because `has` starts false, a null reference, an unknown id, a null address
  // and a thrown exception all read as an absent property.
  static Boolean HasProperty(AudioServerPlugInDriverRef driver_ref, AudioObjectID object_id,
                             pid_t client, const AudioObjectPropertyAddress* address) {
    bool has = false;
    OnObject(driver_ref, object_id, address,
             [&](Object& object, const AudioObjectPropertyAddress& the_address) {
               has = object.HasProperty(client, the_address);
               return OSStatus{kAudioHardwareNoError};
             });
    return has;
  }

  // `out_settable` goes on as it came, since Object::IsPropertySettable turns a null one away
  // itself.
  static OSStatus IsPropertySettable(AudioServerPlugInDriverRef driver_ref, AudioObjectID object_id,
                                     pid_t client, const AudioObjectPropertyAddress* address,
                                     Boolean* out_settable) {
    return OnObject(driver_ref, object_id, address,
                    [&](Object& object, const AudioObjectPropertyAddress& the_address) {
                      return object.IsPropertySettable(client, the_address, out_settable);
                    });
  }

  // The size holds for this moment only: Object builds the value anew on each call, so a list may
  // have grown or shrunk by the time GetPropertyData asks for it.
  static OSStatus GetPropertyDataSize(AudioServerPlugInDriverRef driver_ref,
                                      AudioObjectID object_id, pid_t client,
                                      const AudioObjectPropertyAddress* address,
                                      UInt32 qualifier_size, const void* qualifier,
                                      UInt32* out_size) {
    return OnObject(driver_ref, object_id, address,
                    [&](Object& object, const AudioObjectPropertyAddress& the_address) {
                      return object.GetPropertyDataSize(client, the_address, qualifier_size,
                                                        qualifier, out_size);
                    });
  }

  // `in_size` is the room in `out_data`, and `out_size` receives the bytes written, which can be
  // fewer.
  static OSStatus GetPropertyData(AudioServerPlugInDriverRef driver_ref, AudioObjectID object_id,
                                  pid_t client, const AudioObjectPropertyAddress* address,
                                  UInt32 qualifier_size, const void* qualifier, UInt32 in_size,
                                  UInt32* out_size, void* out_data) {
    return OnObject(driver_ref, object_id, address,
                    [&](Object& object, const AudioObjectPropertyAddress& the_address) {
                      return object.GetPropertyData(client, the_address, qualifier_size, qualifier,
                                                    in_size, out_size, out_data);
                    });
  }

  // Here `in_size` is the length of the new value. Object::SetPropertyData refuses unknown and
  // read-only properties before the data is read.
  static OSStatus SetPropertyData(AudioServerPlugInDriverRef driver_ref, AudioObjectID object_id,
                                  pid_t client, const AudioObjectPropertyAddress* address,
                                  UInt32 qualifier_size, const void* qualifier, UInt32 in_size,
                                  const void* in_data) {
    return OnObject(driver_ref, object_id, address,
                    [&](Object& object, const AudioObjectPropertyAddress& the_address) {
                      return object.SetPropertyData(client, the_address, qualifier_size, qualifier,
                                                    in_size, in_data);
                    });
  }

  // No running state is kept at this level; matching StartIO with StopIO is left to the device,
  // whose status goes straight back to the host.
  static OSStatus StartIO(AudioServerPlugInDriverRef driver_ref, AudioObjectID device_id,
                          UInt32 client_id) {
    return OnDevice(driver_ref, device_id,
                    [&](Device& device) { return device.StartIO(client_id); });
  }

  static OSStatus StopIO(AudioServerPlugInDriverRef driver_ref, AudioObjectID device_id,
                         UInt32 client_id) {
    return OnDevice(driver_ref, device_id,
                    [&](Device& device) { return device.StopIO(client_id); });
  }

  // When the lookup fails, the three outputs keep whatever they held before, so they mean
  // something only if the status is success.
  static OSStatus GetZeroTimeStamp(AudioServerPlugInDriverRef driver_ref, AudioObjectID device_id,
                                   UInt32 client_id, Float64* out_sample_time,
                                   UInt64* out_host_time, UInt64* out_seed) {
    return OnDevice(driver_ref, device_id, [&](Device& device) {
      return device.GetZeroTimeStamp(client_id, out_sample_time, out_host_time, out_seed);
    });
  }

  static OSStatus WillDoIOOperation(AudioServerPlugInDriverRef driver_ref, AudioObjectID device_id,
                                    UInt32 client_id, UInt32 operation_id, Boolean* out_will_do,
                                    Boolean* out_will_do_in_place) {
    return OnDevice(driver_ref, device_id, [&](Device& device) {
      return device.WillDoIOOperation(client_id, operation_id, out_will_do, out_will_do_in_place);
    });
  }

  // The device is looked up again for each operation and none is kept from StartIO. A device that
  // goes away between calls therefore gives a bad-device status, not a stale pointer.
  static OSStatus BeginIOOperation(AudioServerPlugInDriverRef driver_ref, AudioObjectID device_id,
                                   UInt32 client_id, UInt32 operation_id, UInt32 frame_count,
                                   const AudioServerPlugInIOCycleInfo* cycle_info) {
    return OnDevice(driver_ref, device_id, [&](Device& device) {
      return device.BeginIOOperation(client_id, operation_id, frame_count, cycle_info);
    });
  }

  // Only the device id is resolved here. `stream_id` goes on as a plain number for the device to
  // interpret, and it comes before the client id in the argument list, unlike in the other IO
  // entries, which have no stream.
  static OSStatus DoIOOperation(AudioServerPlugInDriverRef driver_ref, AudioObjectID device_id,
                                AudioObjectID stream_id, UInt32 client_id, UInt32 operation_id,
                                UInt32 frame_count, const AudioServerPlugInIOCycleInfo* cycle_info,
                                void* main_buffer, void* secondary_buffer) {
    return OnDevice(driver_ref, device_id, [&](Device& device) {
      return device.DoIOOperation(stream_id, client_id, operation_id, frame_count, cycle_info,
                                  main_buffer, secondary_buffer);
    });
  }

  // Takes the same arguments as BeginIOOperation, so a device can pair the two by client and
  // operation.
  static OSStatus EndIOOperation(AudioServerPlugInDriverRef driver_ref, AudioObjectID device_id,
                                 UInt32 client_id, UInt32 operation_id, UInt32 frame_count,
                                 const AudioServerPlugInIOCycleInfo* cycle_info) {
    return OnDevice(driver_ref, device_id, [&](Device& device) {
      return device.EndIOOperation(client_id, operation_id, frame_count, cycle_info);
    });
  }
};

// Missing arguments are replaced by defaults. The default plugin is built from the member
// `context_`, as the parameter may already be moved from; this needs `context_` to be declared
// before `plugin_`. A plugin passed in should share the given context, because ids registered with
// another dispatcher are not found here. The table is filled by position, starting with COM's
// reserved slot, so the entries must keep the interface's order. `reference_` stores addresses
// inside this driver, so the driver must stay where it was built.
Driver::Driver(std::shared_ptr<Context> context, std::shared_ptr<Plugin> plugin)
    : context_(context ? std::move(context) : std::make_shared<Context>()),
      plugin_(plugin ? std::move(plugin) : std::make_shared<Plugin>(context_)),
      interface_{nullptr,
                 &DriverEntries::QueryInterface,
                 &DriverEntries::AddRef,
                 &DriverEntries::Release,
                 &DriverEntries::Initialize,
                 &DriverEntries::CreateDevice,
                 &DriverEntries::DestroyDevice,
                 &DriverEntries::AddDeviceClient,
                 &DriverEntries::RemoveDeviceClient,
                 &DriverEntries::PerformDeviceConfigurationChange,
                 &DriverEntries::AbortDeviceConfigurationChange,
                 &DriverEntries::HasProperty,
                 &DriverEntries::IsPropertySettable,
                 &DriverEntries::GetPropertyDataSize,
                 &DriverEntries::GetPropertyData,
                 &DriverEntries::SetPropertyData,
                 &DriverEntries::StartIO,
                 &DriverEntries::StopIO,
                 &DriverEntries::GetZeroTimeStamp,
                 &DriverEntries::WillDoIOOperation,
                 &DriverEntries::BeginIOOperation,
                 &DriverEntries::DoIOOperation,
                 &DriverEntries::EndIOOperation},
      reference_{&interface_, this} {}

Driver::~Driver() = default;

// Undoes what the constructor set up: the host treats the reference as a pointer to an interface
// pointer, and the driver's own address is stored beside it. Only null is detected, so any other
// pointer must really point to a Reference.
Driver* Driver::FromReference(const void* reference) {
  if (reference == nullptr) return nullptr;
  return static_cast<const Reference*>(reference)->driver;
}

}  // namespace aspl
