// The registry of a driver's objects by their IDs. The plug-in object always
// has kAudioObjectPlugInObject; every other object gets the next free ID when
// it is made, and leaves the registry when it is destroyed.
#ifndef KD_PLATFORM_ASPL_DISPATCHER_HPP_
#define KD_PLATFORM_ASPL_DISPATCHER_HPP_

#include <CoreAudio/AudioHardwareBase.h>

#include <map>
#include <memory>
#include <mutex>

namespace aspl {

class Object;

class Dispatcher {
 public:
  Dispatcher() = default;
  Dispatcher(const Dispatcher&) = delete;
  Dispatcher& operator=(const Dispatcher&) = delete;

  // Registers `object` under a new ID, or under kAudioObjectPlugInObject for
  // the plug-in, and returns the ID.
  AudioObjectID RegisterObject(Object& object, bool is_plugin);
  void UnregisterObject(AudioObjectID id);
  // The live object with this ID, or null.
  std::shared_ptr<Object> FindObject(AudioObjectID id) const;

 private:
  mutable std::mutex mutex_;
  std::map<AudioObjectID, Object*> objects_;
  AudioObjectID next_id_ = kAudioObjectPlugInObject + 1;
};

}  // namespace aspl

#endif  // KD_PLATFORM_ASPL_DISPATCHER_HPP_
