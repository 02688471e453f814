// The COM-style conventions of plug-in interfaces: result codes, interface
// IDs passed as UUID bytes, and the IUnknown identity every interface
// answers.
#ifndef KD_PLATFORM_COREFOUNDATION_CFPLUGINCOM_H_
#define KD_PLATFORM_COREFOUNDATION_CFPLUGINCOM_H_

#include <CoreFoundation/CFUUID.h>

typedef SInt32 HRESULT;
typedef UInt32 ULONG;
typedef void* LPVOID;
typedef CFUUIDBytes REFIID;

// The failure codes are 0x80000004, 0x80000005 and 0x8000FFFF as signed
// 32-bit values.
#define S_OK 0
#define E_NOINTERFACE (-2147483644)
#define E_POINTER (-2147483643)
#define E_UNEXPECTED (-2147418113)

// 00000000-0000-0000-C000-000000000046
#define IUnknownUUID                                                                            \
  CFUUIDGetConstantUUIDWithBytes(kCFAllocatorDefault, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, \
                                 0x00, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46)

#endif  // KD_PLATFORM_COREFOUNDATION_CFPLUGINCOM_H_
