/*
 * Fetches a string property into an optional: the query's status decides whether there is a text
 * at all, and the conversion helper only decides what it holds.
 */
#include "common/string_property.h"

#include <CoreFoundation/CFString.h>

#include <cstring>
#include <vector>

namespace dortalune {
namespace {

// The UTF-8 text of `string`; empty when it cannot be expressed in UTF-8.
std::string utf8Text(CFStringRef string) {
  const CFIndex most =
      CFStringGetMaximumSizeForEncoding(CFStringGetLength(string), kCFStringEncodingUTF8);
  if (most < 0) return {};
  // The maximum size leaves out the terminating null that CFStringGetCString also writes, hence
  // the extra byte.
  std::vector<char> buffer(static_cast<std::size_t>(most) + 1);
  if (!CFStringGetCString(string, buffer.data(), static_cast<CFIndex>(buffer.size()),
                          kCFStringEncodingUTF8)) {
    return {};
  }
  return std::string(buffer.data(), std::strlen(buffer.data()));
}

}  // namespace

std::optional<std::string> stringProperty(AudioObjectID object,
                                          AudioObjectPropertySelector selector) {
  const AudioObjectPropertyAddress address{selector, kAudioObjectPropertyScopeGlobal,
                                           kAudioObjectPropertyElementMain};
  CFStringRef value = nullptr;
  UInt32 size = sizeof(CFStringRef);
  const OSStatus status = AudioObjectGetPropertyData(object, &address, 0, nullptr, &size, &value);
  std::optional<std::string> text;
  // A string that cannot be converted still counts as present, since utf8Text answers with an
  // empty text.
  if (status == noErr) text = value != nullptr ? utf8Text(value) : std::string();
  // CFRelease must not be given null.
  if (value != nullptr) CFRelease(value);
  return text;
}

}  // namespace dortalune
