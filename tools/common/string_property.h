// Reads one string-valued property (a name, a UID) of an audio object.
//
// The text comes back exactly as the system gives it, as UTF-8. A query that
// fails (no such object, a property the object does not answer) gives no
// text; a query that succeeds without handing over a string gives the empty
// text, which is present. The string the system hands over is released
// exactly once, after its text has been taken. Pass only selectors whose value
// is one CFStringRef, such as kAudioObjectPropertyName and
// kAudioDevicePropertyDeviceUID.
#ifndef DORTALUNE_COMMON_STRING_PROPERTY_H_
#define DORTALUNE_COMMON_STRING_PROPERTY_H_

#include <CoreAudio/AudioHardware.h>

#include <optional>
#include <string>

namespace dortalune {

std::optional<std::string> stringProperty(AudioObjectID object,
                                          AudioObjectPropertySelector selector);

}  // namespace dortalune

#endif  // DORTALUNE_COMMON_STRING_PROPERTY_H_
