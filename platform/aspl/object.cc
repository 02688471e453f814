/*
 * Answers the host's property calls for an audio object, with GetPropertyValue as the one source
 * for existence, size and data. A subclass adds a property by overriding it, together with
 * IsSettable and SetPropertyValue if the property can be written, and hands other selectors to its
 * base. Values travel as a variant that SizeOf measures and Write copies out, so the two must
 * agree on every alternative. Each object is registered with the context's dispatcher from
 * construction to destruction, and changes are announced through the context's host.
 */
#include <CoreFoundation/CFString.h>

#include <algorithm>
#include <cstring>
#include <type_traits>

#include <aspl/Object.hpp>

namespace aspl {
namespace {

// Lets the visitors below pick the list branch at compile time, whatever the entry type.
template <typename T>
struct IsVector : std::false_type {};
template <typename T>
struct IsVector<std::vector<T>> : std::true_type {};

// Gives the bytes Write needs for the whole value. A text counts as one CFStringRef whatever its
// length, and a list of three 4-byte ids counts as 12.
UInt32 SizeOf(const PropertyValue& value) {
  return std::visit(
      [](const auto& v) -> UInt32 {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::string>) {
          return sizeof(CFStringRef);
        } else if constexpr (IsVector<T>::value) {
          return static_cast<UInt32>(v.size() * sizeof(typename T::value_type));
        } else {
          return sizeof(T);
        }
      },
      value);
}

// Writes `value` into a buffer of `in_size` bytes: a fixed-size value needs
// its whole size, a list is cut to whole entries, a text becomes a new
// CFStringRef owned by the caller.
OSStatus Write(const PropertyValue& value, UInt32 in_size, UInt32* out_size, void* out_data) {
  return std::visit(
      [&](const auto& v) -> OSStatus {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::string>) {
          if (in_size < sizeof(CFStringRef)) return kAudioHardwareBadPropertySizeError;
          CFStringRef text =
              CFStringCreateWithCString(kCFAllocatorDefault, v.c_str(), kCFStringEncodingUTF8);
          // Creation fails, for example, when the bytes are not valid UTF-8.
          if (text == nullptr) return kAudioHardwareUnspecifiedError;
          std::memcpy(out_data, &text, sizeof text);
          *out_size = sizeof(CFStringRef);
        } else if constexpr (IsVector<T>::value) {
          using Entry = typename T::value_type;
          // With 4-byte entries, room for 10 bytes and five ids, two entries are copied and 8
          // bytes reported.
          const size_t count = std::min<size_t>(v.size(), in_size / sizeof(Entry));
          // Skipped at zero, since GetPropertyData allows a null `out_data` when there is no room,
          // and memcpy must not be given null.
          if (count > 0) std::memcpy(out_data, v.data(), count * sizeof(Entry));
          *out_size = static_cast<UInt32>(count * sizeof(Entry));
        } else {
          if (in_size < sizeof(T)) return kAudioHardwareBadPropertySizeError;
          std::memcpy(out_data, &v, sizeof(T));
          *out_size = sizeof(T);
        }
        return kAudioHardwareNoError;
      },
      value);
}

// True when `object` matches the class filter of an owned-objects query.
bool MatchesClasses(const Object& object, UInt32 qualifier_size, const void* qualifier) {
  // The division drops a trailing partial class id. A null or too short qualifier means no filter,
  // so every object matches.
  const size_t count = qualifier == nullptr ? 0 : qualifier_size / sizeof(AudioClassID);
  if (count == 0) return true;
  for (size_t i = 0; i < count; ++i) {
    AudioClassID wanted;
    // Copied out because the qualifier is untyped memory that may not be aligned for a class id.
    std::memcpy(&wanted, static_cast<const char*>(qualifier) + i * sizeof wanted, sizeof wanted);
    // Testing the base class too lets a query for the general boolean control class find a mute
    // control.
    if (wanted == object.GetClass() || wanted == object.GetBaseClass()) return true;
  }
  return false;
}

}  // namespace

Object::Object(std::shared_ptr<const Context> context, AudioClassID class_id,
               AudioClassID base_class_id)
    : context_(std::move(context)), class_(class_id), base_class_(base_class_id) {
  // The plugin class gets the fixed plugin id, others the next free number. No shared_ptr owns the
  // object yet, so FindObject returns null for this id until one does.
  id_ = context_->Dispatcher->RegisterObject(*this, class_id == kAudioPlugInClassID);
}

Object::~Object() {
  context_->Dispatcher->UnregisterObject(id_);
}

// A property exists when GetPropertyValue yields a value without a qualifier, so overrides must
// not require one for that.
bool Object::HasProperty(pid_t, const AudioObjectPropertyAddress& address) const {
  return GetPropertyValue(address, 0, nullptr).has_value();
}

OSStatus Object::IsPropertySettable(pid_t, const AudioObjectPropertyAddress& address,
                                    Boolean* out_settable) const {
  if (out_settable == nullptr) return kAudioHardwareIllegalOperationError;
  if (!GetPropertyValue(address, 0, nullptr)) return kAudioHardwareUnknownPropertyError;
  *out_settable = IsSettable(address);
  return kAudioHardwareNoError;
}

OSStatus Object::GetPropertyDataSize(pid_t, const AudioObjectPropertyAddress& address,
                                     UInt32 qualifier_size, const void* qualifier,
                                     UInt32* out_size) const {
  if (out_size == nullptr) return kAudioHardwareIllegalOperationError;
  const std::optional<PropertyValue> value = GetPropertyValue(address, qualifier_size, qualifier);
  if (!value) return kAudioHardwareUnknownPropertyError;
  *out_size = SizeOf(*value);
  return kAudioHardwareNoError;
}

OSStatus Object::GetPropertyData(pid_t, const AudioObjectPropertyAddress& address,
                                 UInt32 qualifier_size, const void* qualifier, UInt32 in_size,
                                 UInt32* out_size, void* out_data) const {
  // A null buffer is accepted with zero room: a list then succeeds with size 0, while a fixed-size
  // value or a text fails with a size error.
  if (out_size == nullptr || (out_data == nullptr && in_size > 0)) {
    return kAudioHardwareIllegalOperationError;
  }
  const std::optional<PropertyValue> value = GetPropertyValue(address, qualifier_size, qualifier);
  if (!value) return kAudioHardwareUnknownPropertyError;
  return Write(*value, in_size, out_size, out_data);
}

OSStatus Object::SetPropertyData(pid_t, const AudioObjectPropertyAddress& address, UInt32,
                                 const void*, UInt32 in_size, const void* in_data) {
  // These checks run in order, unknown, read-only, then null data, so SetPropertyValue is reached
  // only for a settable property with data to read.
  if (!GetPropertyValue(address, 0, nullptr)) return kAudioHardwareUnknownPropertyError;
  if (!IsSettable(address)) return kAudioHardwareUnsupportedOperationError;
  if (in_data == nullptr) return kAudioHardwareIllegalOperationError;
  return SetPropertyValue(address, in_size, in_data);
}

std::optional<PropertyValue> Object::GetPropertyValue(const AudioObjectPropertyAddress& address,
                                                      UInt32 qualifier_size,
                                                      const void* qualifier) const {
  switch (address.mSelector) {
    case kAudioObjectPropertyBaseClass:
      return UInt32{base_class_};
    case kAudioObjectPropertyClass:
      return UInt32{class_};
    case kAudioObjectPropertyOwner:
      return UInt32{GetOwnerID()};
    case kAudioObjectPropertyOwnedObjects: {
      std::vector<AudioObjectID> owned;
      for (AudioObjectID id : GetOwnedObjectIDs()) {
        // Ids whose object is already gone are left out, and the shared pointer keeps the others
        // alive while their classes are compared.
        std::shared_ptr<Object> object = context_->Dispatcher->FindObject(id);
        if (object && MatchesClasses(*object, qualifier_size, qualifier)) owned.push_back(id);
      }
      return owned;
    }
    default:
      return std::nullopt;
  }
}

// Read-only is the default; an override that returns true needs a matching SetPropertyValue, as
// the base one refuses.
bool Object::IsSettable(const AudioObjectPropertyAddress&) const {
  return false;
}

OSStatus Object::SetPropertyValue(const AudioObjectPropertyAddress&, UInt32, const void*) {
  return kAudioHardwareUnsupportedOperationError;
}

void Object::NotifyPropertiesChanged(std::initializer_list<AudioObjectPropertySelector> selectors,
                                     AudioObjectPropertyScope scope,
                                     AudioObjectPropertyElement element) const {
  AudioServerPlugInHostRef host = context_->Host.load();
  // Before Driver::Initialize there is no host to tell, so the change is dropped, not queued.
  if (host == nullptr || selectors.size() == 0) return;
  std::vector<AudioObjectPropertyAddress> addresses;
  for (AudioObjectPropertySelector selector : selectors) {
    addresses.push_back({selector, scope, element});
  }
  // One call carries all the selectors, each paired with the same scope and element. The address
  // list lives only until this function returns.
  host->PropertiesChanged(host, id_, static_cast<UInt32>(addresses.size()), addresses.data());
}

}  // namespace aspl
