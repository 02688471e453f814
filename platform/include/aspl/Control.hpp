// What the controls of a device share: the scope and element they act on,
// answered as their scope and element properties, and the reading of a
// value that the audio server sets.
#ifndef KD_PLATFORM_ASPL_CONTROL_HPP_
#define KD_PLATFORM_ASPL_CONTROL_HPP_

#include <cstring>
#include <optional>

#include <aspl/Object.hpp>

namespace aspl {

class Control : public Object {
 public:
  AudioObjectPropertyScope GetScope() const { return scope_; }
  AudioObjectPropertyElement GetElement() const { return element_; }

 protected:
  Control(std::shared_ptr<const Context> context, AudioClassID class_id, AudioClassID base_class_id,
          AudioObjectPropertyScope scope, AudioObjectPropertyElement element)
      : Object(std::move(context), class_id, base_class_id), scope_(scope), element_(element) {}

  std::optional<PropertyValue> GetPropertyValue(const AudioObjectPropertyAddress& address,
                                                UInt32 qualifier_size,
                                                const void* qualifier) const override {
    switch (address.mSelector) {
      case kAudioControlPropertyScope:
        return UInt32{scope_};
      case kAudioControlPropertyElement:
        return UInt32{element_};
      default:
        return Object::GetPropertyValue(address, qualifier_size, qualifier);
    }
  }

  // The value of type T at the start of `in_data`; absent when `in_size`
  // bytes cannot hold one.
  template <typename T>
  static std::optional<T> ReadValue(UInt32 in_size, const void* in_data) {
    if (in_size < sizeof(T)) return std::nullopt;
    T value;
    std::memcpy(&value, in_data, sizeof value);
    return value;
  }

 private:
  const AudioObjectPropertyScope scope_;
  const AudioObjectPropertyElement element_;
};

}  // namespace aspl

#endif  // KD_PLATFORM_ASPL_CONTROL_HPP_
