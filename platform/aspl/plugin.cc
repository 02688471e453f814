/*
 * Keeps the plug-in's devices and answers the plug-in object's properties from that list and the
 * parameters, passing other selectors on to Object.
 */
#include <aspl/Plugin.hpp>

namespace aspl {

Plugin::Plugin(std::shared_ptr<const Context> context, const PluginParameters& params)
    : Object(std::move(context), kAudioPlugInClassID, kAudioObjectClassID), params_(params) {}

void Plugin::AddDevice(std::shared_ptr<Device> device) {
  // The owner is set before the device enters the list, so a reader of GetDevices() finds it
  // already owned by this plug-in.
  device->SetOwner(GetID());
  {
    std::lock_guard lock(mutex_);
    devices_.push_back(std::move(device));
  }
  // Sent after mutex_ is released, because a listener that reads the device list in reply needs
  // the same mutex in GetDevices().
  NotifyPropertiesChanged({kAudioPlugInPropertyDeviceList, kAudioObjectPropertyOwnedObjects});
}

std::vector<std::shared_ptr<Device>> Plugin::GetDevices() const {
  std::lock_guard lock(mutex_);
  // Returns a copy, so callers walk the devices without holding mutex_.
  return devices_;
}

std::vector<AudioObjectID> Plugin::GetOwnedObjectIDs() const {
  std::vector<AudioObjectID> ids;
  for (const auto& device : GetDevices()) ids.push_back(device->GetID());
  return ids;
}

std::optional<PropertyValue> Plugin::GetPropertyValue(const AudioObjectPropertyAddress& address,
                                                      UInt32 qualifier_size,
                                                      const void* qualifier) const {
  switch (address.mSelector) {
    case kAudioObjectPropertyManufacturer:
      return params_.Manufacturer;
    case kAudioPlugInPropertyResourceBundle:
      return params_.ResourceBundlePath;
    case kAudioPlugInPropertyDeviceList:
      return GetOwnedObjectIDs();
    default:
      return Object::GetPropertyValue(address, qualifier_size, qualifier);
  }
}

}  // namespace aspl
