// Base types of the CoreFoundation stand-in: the fixed-size scalar types the
// platform's C interfaces use, the status type, and the polymorphic object
// reference with retain, release and equality.
//
// Every CF object is reference counted: a function whose name holds "Create"
// or "Copy" hands the caller one reference, which the caller gives back with
// CFRelease. Objects are shared between the host process and loaded plug-ins,
// so the implementation lives in one shared library.
#ifndef KD_PLATFORM_COREFOUNDATION_CFBASE_H_
#define KD_PLATFORM_COREFOUNDATION_CFBASE_H_

#include <stdint.h>

#ifdef __cplusplus
#define CF_EXTERN_C_BEGIN extern "C" {
#define CF_EXTERN_C_END }
#else
#define CF_EXTERN_C_BEGIN
#define CF_EXTERN_C_END
#endif

#define CF_EXPORT __attribute__((visibility("default")))

typedef uint8_t UInt8;
typedef int8_t SInt8;
typedef uint16_t UInt16;
typedef int16_t SInt16;
typedef uint32_t UInt32;
typedef int32_t SInt32;
typedef uint64_t UInt64;
typedef int64_t SInt64;
typedef float Float32;
typedef double Float64;
typedef unsigned char Boolean;
typedef SInt32 OSStatus;
typedef UInt32 FourCharCode;
typedef UInt16 UniChar;

enum { noErr = 0 };

typedef long CFIndex;
typedef unsigned long CFTypeID;
typedef const void* CFTypeRef;
typedef const struct __CFAllocator* CFAllocatorRef;
typedef const struct __CFString* CFStringRef;
typedef struct __CFString* CFMutableStringRef;
typedef const struct __CFDictionary* CFDictionaryRef;
typedef CFTypeRef CFPropertyListRef;

CF_EXTERN_C_BEGIN

// The default allocator; every allocator argument of this layer may be it.
CF_EXPORT extern const CFAllocatorRef kCFAllocatorDefault;

// Adds one reference and returns `cf`. `cf` must not be NULL.
CF_EXPORT CFTypeRef CFRetain(CFTypeRef cf);
// Gives back one reference; the object is freed with its last one.
CF_EXPORT void CFRelease(CFTypeRef cf);
// The number of references held; constant objects report a large number.
CF_EXPORT CFIndex CFGetRetainCount(CFTypeRef cf);
// True when both are objects of the same type with the same contents.
// NULL equals nothing.
CF_EXPORT Boolean CFEqual(CFTypeRef cf1, CFTypeRef cf2);
CF_EXPORT CFTypeID CFGetTypeID(CFTypeRef cf);

CF_EXTERN_C_END

#endif  // KD_PLATFORM_COREFOUNDATION_CFBASE_H_
