// The CoreFoundation stand-in as a whole: base types, strings, UUIDs and the
// plug-in COM conventions.
#ifndef KD_PLATFORM_COREFOUNDATION_COREFOUNDATION_H_
#define KD_PLATFORM_COREFOUNDATION_COREFOUNDATION_H_

#include <CoreFoundation/CFBase.h>
#include <CoreFoundation/CFPlugInCOM.h>
#include <CoreFoundation/CFString.h>
#include <CoreFoundation/CFUUID.h>

#endif  // KD_PLATFORM_COREFOUNDATION_COREFOUNDATION_H_
