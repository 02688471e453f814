// The plug-in object of a driver (always kAudioObjectPlugInObject): its
// manufacturer, resource bundle path and the devices it publishes.
#ifndef KD_PLATFORM_ASPL_PLUGIN_HPP_
#define KD_PLATFORM_ASPL_PLUGIN_HPP_

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <aspl/Device.hpp>
#include <aspl/Object.hpp>

namespace aspl {

struct PluginParameters {
  std::string Manufacturer = "libASPL";
  std::string ResourceBundlePath;
};

class Plugin : public Object {
 public:
  Plugin(std::shared_ptr<const Context> context,
         const PluginParameters& params = PluginParameters());

  // Publishes `device`; the plug-in owns it from then on.
  void AddDevice(std::shared_ptr<Device> device);
  std::vector<std::shared_ptr<Device>> GetDevices() const;
  std::vector<AudioObjectID> GetOwnedObjectIDs() const override;

 protected:
  std::optional<PropertyValue> GetPropertyValue(const AudioObjectPropertyAddress& address,
                                                UInt32 qualifier_size,
                                                const void* qualifier) const override;

 private:
  const PluginParameters params_;
  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<Device>> devices_;
};

}  // namespace aspl

#endif  // KD_PLATFORM_ASPL_PLUGIN_HPP_
