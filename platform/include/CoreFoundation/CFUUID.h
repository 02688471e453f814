// UUID objects of the CoreFoundation stand-in. Constant UUIDs are interned:
// equal bytes give the same object, which lives for the whole process and is
// never freed by CFRelease.
#ifndef KD_PLATFORM_COREFOUNDATION_CFUUID_H_
#define KD_PLATFORM_COREFOUNDATION_CFUUID_H_

#include <CoreFoundation/CFBase.h>

typedef const struct __CFUUID* CFUUIDRef;

// The sixteen bytes of a UUID in their textual order.
typedef struct {
  UInt8 byte0, byte1, byte2, byte3, byte4, byte5, byte6, byte7;
  UInt8 byte8, byte9, byte10, byte11, byte12, byte13, byte14, byte15;
} CFUUIDBytes;

CF_EXTERN_C_BEGIN

CF_EXPORT CFTypeID CFUUIDGetTypeID(void);
// The process-wide constant UUID with these bytes (never NULL on success;
// NULL only when memory is exhausted).
CF_EXPORT CFUUIDRef CFUUIDGetConstantUUIDWithBytes(CFAllocatorRef alloc, UInt8 byte0, UInt8 byte1,
                                                   UInt8 byte2, UInt8 byte3, UInt8 byte4,
                                                   UInt8 byte5, UInt8 byte6, UInt8 byte7,
                                                   UInt8 byte8, UInt8 byte9, UInt8 byte10,
                                                   UInt8 byte11, UInt8 byte12, UInt8 byte13,
                                                   UInt8 byte14, UInt8 byte15);
// A new UUID object with these bytes, owned by the caller; NULL when memory
// is exhausted.
CF_EXPORT CFUUIDRef CFUUIDCreateFromUUIDBytes(CFAllocatorRef alloc, CFUUIDBytes bytes);
CF_EXPORT CFUUIDBytes CFUUIDGetUUIDBytes(CFUUIDRef uuid);

CF_EXTERN_C_END

#endif  // KD_PLATFORM_COREFOUNDATION_CFUUID_H_
