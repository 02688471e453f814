// String objects of the CoreFoundation stand-in. A string holds Unicode
// text; its length counts UTF-16 code units, as on the platform. Mutable
// strings are strings too: they have the string type and compare with
// CFEqual like any other.
#ifndef KD_PLATFORM_COREFOUNDATION_CFSTRING_H_
#define KD_PLATFORM_COREFOUNDATION_CFSTRING_H_

#include <CoreFoundation/CFBase.h>

typedef UInt32 CFStringEncoding;

enum {
  kCFStringEncodingASCII = 0x0600,
  kCFStringEncodingUTF8 = 0x08000100,
};

// The Unicode normalization forms: canonical decomposition (D), canonical
// composition (C), and their compatibility counterparts (KD, KC).
typedef CFIndex CFStringNormalizationForm;
enum {
  kCFStringNormalizationFormD = 0,
  kCFStringNormalizationFormKD = 1,
  kCFStringNormalizationFormC = 2,
  kCFStringNormalizationFormKC = 3,
};

CF_EXTERN_C_BEGIN

CF_EXPORT CFTypeID CFStringGetTypeID(void);
// A new string from a NUL-terminated C string in `encoding` (UTF-8 or
// ASCII), owned by the caller. NULL when the bytes are not valid in that
// encoding, the encoding is not supported, or memory is exhausted.
CF_EXPORT CFStringRef CFStringCreateWithCString(CFAllocatorRef alloc, const char* cStr,
                                                CFStringEncoding encoding);
// A new string from `numBytes` bytes in `encoding` (UTF-8 or ASCII), owned
// by the caller; NUL bytes are text like any other. `isExternalRepresentation`
// changes nothing for these encodings here. NULL when the bytes are not valid
// in that encoding, the encoding is not supported, or memory is exhausted.
CF_EXPORT CFStringRef CFStringCreateWithBytes(CFAllocatorRef alloc, const UInt8* bytes,
                                              CFIndex numBytes, CFStringEncoding encoding,
                                              Boolean isExternalRepresentation);
// A new mutable string with the text of `theString`, owned by the caller.
// `maxLength` 0 sets no limit; the stand-in enforces none. NULL when memory
// is exhausted.
CF_EXPORT CFMutableStringRef CFStringCreateMutableCopy(CFAllocatorRef alloc, CFIndex maxLength,
                                                       CFStringRef theString);
// Brings the text of `theString` to normalization form `theForm` in place.
CF_EXPORT void CFStringNormalize(CFMutableStringRef theString, CFStringNormalizationForm theForm);
// The number of UTF-16 code units of the text.
CF_EXPORT CFIndex CFStringGetLength(CFStringRef theString);
// The most bytes that `length` UTF-16 code units can take in `encoding`,
// without the terminating NUL; kCFNotFound for an unsupported encoding.
CF_EXPORT CFIndex CFStringGetMaximumSizeForEncoding(CFIndex length, CFStringEncoding encoding);
// Copies the text, NUL-terminated, into `buffer` of `bufferSize` bytes.
// False, with nothing promised about the buffer, when it does not fit or the
// text cannot be expressed in `encoding`.
CF_EXPORT Boolean CFStringGetCString(CFStringRef theString, char* buffer, CFIndex bufferSize,
                                     CFStringEncoding encoding);

CF_EXTERN_C_END

static const CFIndex kCFNotFound = -1;

#endif  // KD_PLATFORM_COREFOUNDATION_CFSTRING_H_
