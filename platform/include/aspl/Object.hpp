// The base of every audio object a driver publishes: its ID, class and
// owner, and the answering of its properties.
//
// Each kind of object answers its properties by giving their values
// (GetPropertyValue); the size and data calls of the driver interface are
// derived from those values: fixed-size values need a buffer of their size,
// lists are cut to whole entries that fit, and a text value is handed out as
// a new CFStringRef that the caller owns.
#ifndef KD_PLATFORM_ASPL_OBJECT_HPP_
#define KD_PLATFORM_ASPL_OBJECT_HPP_

#include <CoreAudio/AudioServerPlugIn.h>
#include <sys/types.h>

#include <atomic>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <aspl/Context.hpp>

namespace aspl {

// One property value as an object gives it.
using PropertyValue =
    std::variant<UInt32, Float32, Float64, std::string, std::vector<AudioObjectID>,
                 AudioStreamBasicDescription, AudioValueRange, std::vector<AudioValueRange>>;

class Object : public std::enable_shared_from_this<Object> {
 public:
  Object(std::shared_ptr<const Context> context, AudioClassID class_id, AudioClassID base_class_id);
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  AudioObjectID GetID() const { return id_; }
  AudioClassID GetClass() const { return class_; }
  AudioClassID GetBaseClass() const { return base_class_; }
  AudioObjectID GetOwnerID() const { return owner_.load(); }
  void SetOwner(AudioObjectID owner) { owner_.store(owner); }
  const std::shared_ptr<const Context>& GetContext() const { return context_; }

  // The objects this one owns, in the order they were added.
  virtual std::vector<AudioObjectID> GetOwnedObjectIDs() const { return {}; }

  // The driver interface's property calls for this object.
  bool HasProperty(pid_t client, const AudioObjectPropertyAddress& address) const;
  OSStatus IsPropertySettable(pid_t client, const AudioObjectPropertyAddress& address,
                              Boolean* out_settable) const;
  OSStatus GetPropertyDataSize(pid_t client, const AudioObjectPropertyAddress& address,
                               UInt32 qualifier_size, const void* qualifier,
                               UInt32* out_size) const;
  OSStatus GetPropertyData(pid_t client, const AudioObjectPropertyAddress& address,
                           UInt32 qualifier_size, const void* qualifier, UInt32 in_size,
                           UInt32* out_size, void* out_data) const;
  OSStatus SetPropertyData(pid_t client, const AudioObjectPropertyAddress& address,
                           UInt32 qualifier_size, const void* qualifier, UInt32 in_size,
                           const void* in_data);

 protected:
  // The value of a property, or absent when the object has no such
  // property. Overrides answer their own selectors and pass the rest on.
  virtual std::optional<PropertyValue> GetPropertyValue(const AudioObjectPropertyAddress& address,
                                                        UInt32 qualifier_size,
                                                        const void* qualifier) const;
  virtual bool IsSettable(const AudioObjectPropertyAddress& address) const;
  // Sets a settable property from `in_size` bytes at `in_data`.
  virtual OSStatus SetPropertyValue(const AudioObjectPropertyAddress& address, UInt32 in_size,
                                    const void* in_data);
  // Tells the audio server, when one is attached, that these properties of
  // this object changed.
  void NotifyPropertiesChanged(std::initializer_list<AudioObjectPropertySelector> selectors,
                               AudioObjectPropertyScope scope = kAudioObjectPropertyScopeGlobal,
                               AudioObjectPropertyElement element = 0) const;

 private:
  const std::shared_ptr<const Context> context_;
  const AudioClassID class_;
  const AudioClassID base_class_;
  AudioObjectID id_;
  std::atomic<AudioObjectID> owner_{kAudioObjectUnknown};
};

}  // namespace aspl

#endif  // KD_PLATFORM_ASPL_OBJECT_HPP_
