#include <CoreFoundation/CFPlugInCOM.h>

#include <new>

#include <aspl/Driver.hpp>

namespace aspl {

// The driver interface's entries. Each finds the driver behind the
// reference and the object the call names; exceptions never leave them.
struct DriverEntries {
  static HRESULT QueryInterface(void* driver_ref, REFIID uuid, LPVOID* out_interface) {
    Driver* driver = Driver::FromReference(driver_ref);
    if (driver == nullptr || out_interface == nullptr) return E_POINTER;
    CFUUIDRef requested = CFUUIDCreateFromUUIDBytes(kCFAllocatorDefault, uuid);
    if (requested == nullptr) return E_UNEXPECTED;
    const bool known = CFEqual(requested, IUnknownUUID) ||
                       CFEqual(requested, kAudioServerPlugInDriverInterfaceUUID);
    CFRelease(requested);
    if (!known) {
      *out_interface = nullptr;
      return E_NOINTERFACE;
    }
    driver->references_.fetch_add(1);
    *out_interface = driver->GetReference();
    return S_OK;
  }

  static ULONG AddRef(void* driver_ref) {
    Driver* driver = Driver::FromReference(driver_ref);
    if (driver == nullptr) return 0;
    return driver->references_.fetch_add(1) + 1;
  }

  static ULONG Release(void* driver_ref) {
    Driver* driver = Driver::FromReference(driver_ref);
    if (driver == nullptr) return 0;
    ULONG count = driver->references_.load();
    while (count > 0 && !driver->references_.compare_exchange_weak(count, count - 1)) {
    }
    return count > 0 ? count - 1 : 0;
  }

  static OSStatus Initialize(AudioServerPlugInDriverRef driver_ref, AudioServerPlugInHostRef host) {
    Driver* driver = Driver::FromReference(driver_ref);
    if (driver == nullptr) return kAudioHardwareBadObjectError;
    driver->context_->Host.store(host);
    driver->context_->Tracer->Message("Driver::Initialize()");
    return kAudioHardwareNoError;
  }

  static OSStatus CreateDevice(AudioServerPlugInDriverRef, CFDictionaryRef,
                               const AudioServerPlugInClientInfo*, AudioObjectID*) {
    return kAudioHardwareUnsupportedOperationError;
  }

  static OSStatus DestroyDevice(AudioServerPlugInDriverRef, AudioObjectID) {
    return kAudioHardwareUnsupportedOperationError;
  }

  static std::shared_ptr<Object> FindObject(AudioServerPlugInDriverRef driver_ref,
                                            AudioObjectID id) {
    Driver* driver = Driver::FromReference(driver_ref);
    if (driver == nullptr) return nullptr;
    return driver->context_->Dispatcher->FindObject(id);
  }

  static std::shared_ptr<Device> FindDevice(AudioServerPlugInDriverRef driver_ref,
                                            AudioObjectID id) {
    return std::dynamic_pointer_cast<Device>(FindObject(driver_ref, id));
  }

  static ClientInfo MakeClientInfo(const AudioServerPlugInClientInfo& info) {
    ClientInfo client;
    client.ClientID = info.mClientID;
    client.ProcessID = info.mProcessID;
    client.IsNativeEndian = info.mIsNativeEndian != 0;
    if (info.mBundleID != nullptr) {
      const CFIndex size = CFStringGetMaximumSizeForEncoding(CFStringGetLength(info.mBundleID),
                                                             kCFStringEncodingUTF8) +
                           1;
      std::string text(static_cast<size_t>(size), '\0');
      if (CFStringGetCString(info.mBundleID, text.data(), size, kCFStringEncodingUTF8)) {
        text.resize(std::char_traits<char>::length(text.c_str()));
        client.BundleID = std::move(text);
      }
    }
    return client;
  }

  template <typename Call>
  static OSStatus Guarded(Call call) {
    try {
      return call();
    } catch (const std::bad_alloc&) {
      return kAudioHardwareUnspecifiedError;
    }
  }

  static OSStatus AddDeviceClient(AudioServerPlugInDriverRef driver_ref, AudioObjectID device_id,
                                  const AudioServerPlugInClientInfo* info) {
    return Guarded([&] {
      std::shared_ptr<Device> device = FindDevice(driver_ref, device_id);
      if (!device) return OSStatus{kAudioHardwareBadDeviceError};
      if (info == nullptr) return OSStatus{kAudioHardwareIllegalOperationError};
      return device->AddClient(MakeClientInfo(*info));
    });
  }

  static OSStatus RemoveDeviceClient(AudioServerPlugInDriverRef driver_ref, AudioObjectID device_id,
                                     const AudioServerPlugInClientInfo* info) {
    return Guarded([&] {
      std::shared_ptr<Device> device = FindDevice(driver_ref, device_id);
      if (!device) return OSStatus{kAudioHardwareBadDeviceError};
      if (info == nullptr) return OSStatus{kAudioHardwareIllegalOperationError};
      return device->RemoveClient(MakeClientInfo(*info));
    });
  }

  static OSStatus PerformDeviceConfigurationChange(AudioServerPlugInDriverRef driver_ref,
                                                   AudioObjectID device_id, UInt64 action,
                                                   void* info) {
    return Guarded([&] {
      std::shared_ptr<Device> device = FindDevice(driver_ref, device_id);
      if (!device) return OSStatus{kAudioHardwareBadDeviceError};
      return device->PerformConfigurationChange(action, info);
    });
  }

  static OSStatus AbortDeviceConfigurationChange(AudioServerPlugInDriverRef driver_ref,
                                                 AudioObjectID device_id, UInt64 action,
                                                 void* info) {
    return Guarded([&] {
      std::shared_ptr<Device> device = FindDevice(driver_ref, device_id);
      if (!device) return OSStatus{kAudioHardwareBadDeviceError};
      return device->AbortConfigurationChange(action, info);
    });
  }

  static Boolean HasProperty(AudioServerPlugInDriverRef driver_ref, AudioObjectID object_id,
                             pid_t client, const AudioObjectPropertyAddress* address) {
    try {
      std::shared_ptr<Object> object = FindObject(driver_ref, object_id);
      return object && address != nullptr && object->HasProperty(client, *address);
    } catch (const std::bad_alloc&) {
      return false;
    }
  }

  static OSStatus IsPropertySettable(AudioServerPlugInDriverRef driver_ref, AudioObjectID object_id,
                                     pid_t client, const AudioObjectPropertyAddress* address,
                                     Boolean* out_settable) {
    return Guarded([&] {
      std::shared_ptr<Object> object = FindObject(driver_ref, object_id);
      if (!object) return OSStatus{kAudioHardwareBadObjectError};
      if (address == nullptr) return OSStatus{kAudioHardwareIllegalOperationError};
      return object->IsPropertySettable(client, *address, out_settable);
    });
  }

  static OSStatus GetPropertyDataSize(AudioServerPlugInDriverRef driver_ref,
                                      AudioObjectID object_id, pid_t client,
                                      const AudioObjectPropertyAddress* address,
                                      UInt32 qualifier_size, const void* qualifier,
                                      UInt32* out_size) {
    return Guarded([&] {
      std::shared_ptr<Object> object = FindObject(driver_ref, object_id);
      if (!object) return OSStatus{kAudioHardwareBadObjectError};
      if (address == nullptr) return OSStatus{kAudioHardwareIllegalOperationError};
      return object->GetPropertyDataSize(client, *address, qualifier_size, qualifier, out_size);
    });
  }

  static OSStatus GetPropertyData(AudioServerPlugInDriverRef driver_ref, AudioObjectID object_id,
                                  pid_t client, const AudioObjectPropertyAddress* address,
                                  UInt32 qualifier_size, const void* qualifier, UInt32 in_size,
                                  UInt32* out_size, void* out_data) {
    return Guarded([&] {
      std::shared_ptr<Object> object = FindObject(driver_ref, object_id);
      if (!object) return OSStatus{kAudioHardwareBadObjectError};
      if (address == nullptr) return OSStatus{kAudioHardwareIllegalOperationError};
      return object->GetPropertyData(client, *address, qualifier_size, qualifier, in_size, out_size,
                                     out_data);
    });
  }

  static OSStatus SetPropertyData(AudioServerPlugInDriverRef driver_ref, AudioObjectID object_id,
                                  pid_t client, const AudioObjectPropertyAddress* address,
                                  UInt32 qualifier_size, const void* qualifier, UInt32 in_size,
                                  const void* in_data) {
    return Guarded([&] {
      std::shared_ptr<Object> object = FindObject(driver_ref, object_id);
      if (!object) return OSStatus{kAudioHardwareBadObjectError};
      if (address == nullptr) return OSStatus{kAudioHardwareIllegalOperationError};
      return object->SetPropertyData(client, *address, qualifier_size, qualifier, in_size, in_data);
    });
  }

  static OSStatus StartIO(AudioServerPlugInDriverRef driver_ref, AudioObjectID device_id,
                          UInt32 client_id) {
    std::shared_ptr<Device> device = FindDevice(driver_ref, device_id);
    return device ? device->StartIO(client_id) : OSStatus{kAudioHardwareBadDeviceError};
  }

  static OSStatus StopIO(AudioServerPlugInDriverRef driver_ref, AudioObjectID device_id,
                         UInt32 client_id) {
    std::shared_ptr<Device> device = FindDevice(driver_ref, device_id);
    return device ? device->StopIO(client_id) : OSStatus{kAudioHardwareBadDeviceError};
  }

  static OSStatus GetZeroTimeStamp(AudioServerPlugInDriverRef driver_ref, AudioObjectID device_id,
                                   UInt32 client_id, Float64* out_sample_time,
                                   UInt64* out_host_time, UInt64* out_seed) {
    std::shared_ptr<Device> device = FindDevice(driver_ref, device_id);
    if (!device) return kAudioHardwareBadDeviceError;
    return device->GetZeroTimeStamp(client_id, out_sample_time, out_host_time, out_seed);
  }

  static OSStatus WillDoIOOperation(AudioServerPlugInDriverRef driver_ref, AudioObjectID device_id,
                                    UInt32 client_id, UInt32 operation_id, Boolean* out_will_do,
                                    Boolean* out_will_do_in_place) {
    std::shared_ptr<Device> device = FindDevice(driver_ref, device_id);
    if (!device) return kAudioHardwareBadDeviceError;
    return device->WillDoIOOperation(client_id, operation_id, out_will_do, out_will_do_in_place);
  }

  static OSStatus BeginIOOperation(AudioServerPlugInDriverRef driver_ref, AudioObjectID device_id,
                                   UInt32 client_id, UInt32 operation_id, UInt32 frame_count,
                                   const AudioServerPlugInIOCycleInfo* cycle_info) {
    std::shared_ptr<Device> device = FindDevice(driver_ref, device_id);
    if (!device) return kAudioHardwareBadDeviceError;
    return device->BeginIOOperation(client_id, operation_id, frame_count, cycle_info);
  }

  static OSStatus DoIOOperation(AudioServerPlugInDriverRef driver_ref, AudioObjectID device_id,
                                AudioObjectID stream_id, UInt32 client_id, UInt32 operation_id,
                                UInt32 frame_count, const AudioServerPlugInIOCycleInfo* cycle_info,
                                void* main_buffer, void* secondary_buffer) {
    std::shared_ptr<Device> device = FindDevice(driver_ref, device_id);
    if (!device) return kAudioHardwareBadDeviceError;
    return device->DoIOOperation(stream_id, client_id, operation_id, frame_count, cycle_info,
                                 main_buffer, secondary_buffer);
  }

  static OSStatus EndIOOperation(AudioServerPlugInDriverRef driver_ref, AudioObjectID device_id,
                                 UInt32 client_id, UInt32 operation_id, UInt32 frame_count,
                                 const AudioServerPlugInIOCycleInfo* cycle_info) {
    std::shared_ptr<Device> device = FindDevice(driver_ref, device_id);
    if (!device) return kAudioHardwareBadDeviceError;
    return device->EndIOOperation(client_id, operation_id, frame_count, cycle_info);
  }
};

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

Driver* Driver::FromReference(const void* reference) {
  if (reference == nullptr) return nullptr;
  return static_cast<const Reference*>(reference)->driver;
}

}  // namespace aspl
