/*
 * Stores strings as well-formed UTF-8 together with their length in UTF-16 code units. Both
 * creation calls go through NewString, which refuses ill-formed bytes and unsupported encodings,
 * so later calls use the text without checking it again. Normalization replaces the text and the
 * length of a mutable string together. Creating and copying give the caller an object with one
 * reference, or null on failure.
 */
#include <CoreFoundation/CFString.h>
#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "cf_object.h"

struct __CFString final : cf::Object {
  __CFString(std::string text, CFIndex length)
      : Object(cf::kStringTypeID, false), utf8(std::move(text)), utf16_length(length) {}
  bool SameContents(const Object& other) const override {
    return utf8 == static_cast<const __CFString&>(other).utf8;
  }
  // Written only through a mutable string's reference.
  std::string utf8;
  // CFStringGetLength returns this as it stands, so code that changes utf8 must count again, as
  // CFStringNormalize does.
  CFIndex utf16_length;
};

namespace {

// The number of UTF-16 code units of well-formed UTF-8 text; absent for
// ill-formed text (overlong forms, surrogates, values above U+10FFFF,
// truncated sequences).
std::optional<CFIndex> Utf16Length(std::string_view text) {
  CFIndex units = 0;
  size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    size_t extra = 0;
    char32_t code = 0;
    if (lead < 0x80) {
      code = lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      // 0xC0 and 0xC1 are refused as lead bytes: they could only begin overlong forms of ASCII.
      // Two-byte sequences therefore need no overlong test further down.
      extra = 1;
      code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      extra = 2;
      code = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      extra = 3;
      code = lead & 0x07u;
    } else {
      return std::nullopt;
    }
    // The remaining size includes the lead byte, hence the <=. In 61 62 E2 82 the lead E2 has 2
    // bytes left, itself included, but needs 2 more after it, so the text is refused.
    if (text.size() - i <= extra) return std::nullopt;
    for (size_t k = 1; k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0u) != 0x80u) return std::nullopt;
      // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
      code = (code << 6) | (next & 0x3Fu);
    }
    // The lead byte alone does not rule these out: ED A0 80 gives 0xD800, a surrogate, and F4 90
    // 80 80 gives 0x110000.
    if ((extra == 2 && code < 0x800) || (extra == 3 && code < 0x10000) || code > 0x10FFFF ||
        (code >= 0xD800 && code <= 0xDFFF)) {
      return std::nullopt;
    }
    // Values from 0x10000 need a surrogate pair: F0 9F 8E A4 is 0x1F3A4 and counts as 2.
    units += code >= 0x10000 ? 2 : 1;
    i += extra + 1;
  }
  return units;
}

bool IsAscii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// A new string from `text` in `encoding`; NULL as CFStringCreateWithBytes
// promises.
CFStringRef NewString(std::string_view text, CFStringEncoding encoding) {
  // ASCII text is also valid UTF-8, so both encodings are stored in the same way.
  if (encoding == kCFStringEncodingASCII && !IsAscii(text)) return nullptr;
  if (encoding != kCFStringEncodingASCII && encoding != kCFStringEncodingUTF8) return nullptr;
  const std::optional<CFIndex> length = Utf16Length(text);
  if (!length) return nullptr;
  try {
    return new __CFString(std::string(text), *length);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// An unknown form gives null and leaves status alone, while an ICU failure sets status.
// CFStringNormalize tells the two apart by this.
const icu::Normalizer2* Normalizer(CFStringNormalizationForm form, UErrorCode& status) {
  switch (form) {
    case kCFStringNormalizationFormD:
      return icu::Normalizer2::getNFDInstance(status);
    case kCFStringNormalizationFormKD:
      return icu::Normalizer2::getNFKDInstance(status);
    case kCFStringNormalizationFormC:
      return icu::Normalizer2::getNFCInstance(status);
    case kCFStringNormalizationFormKC:
      return icu::Normalizer2::getNFKCInstance(status);
    default:
      return nullptr;
  }
}

}  // namespace

extern "C" {

CFTypeID CFStringGetTypeID(void) {
  return cf::kStringTypeID;
}

CFStringRef CFStringCreateWithCString(CFAllocatorRef, const char* cStr, CFStringEncoding encoding) {
  if (cStr == nullptr) return nullptr;
  // The text ends at the first zero byte; text containing zero bytes has to come through
  // CFStringCreateWithBytes.
  return NewString(cStr, encoding);
}

CFStringRef CFStringCreateWithBytes(CFAllocatorRef, const UInt8* bytes, CFIndex numBytes,
                                    CFStringEncoding encoding, Boolean) {
  if (numBytes < 0 || (bytes == nullptr && numBytes > 0)) return nullptr;
  if (numBytes == 0) return NewString({}, encoding);
  return NewString(
      std::string_view(reinterpret_cast<const char*>(bytes), static_cast<size_t>(numBytes)),
      encoding);
}

CFMutableStringRef CFStringCreateMutableCopy(CFAllocatorRef, CFIndex, CFStringRef theString) {
  if (theString == nullptr) return nullptr;
  try {
    return new __CFString(theString->utf8, theString->utf16_length);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void CFStringNormalize(CFMutableStringRef theString, CFStringNormalizationForm theForm) {
  if (theString == nullptr) return;
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* normalizer = Normalizer(theForm, status);
  if (normalizer == nullptr && U_SUCCESS(status)) return;  // not a form
  // A separate string, because theString->utf8 is still being read as the source.
  std::string normalized;
  try {
    icu::StringByteSink<std::string> sink(&normalized);
    if (U_SUCCESS(status)) normalizer->normalizeUTF8(0, theString->utf8, sink, nullptr, status);
  } catch (const std::bad_alloc&) {
    status = U_MEMORY_ALLOCATION_ERROR;
  }
  // The platform's call has no failure: a text left as it was would compare
  // wrongly, so a failure (memory exhausted) ends the process.
  if (U_FAILURE(status)) std::abort();
  // Counted before the move, after which the contents of normalized are unspecified.
  theString->utf16_length = Utf16Length(normalized).value_or(0);
  theString->utf8 = std::move(normalized);
}

CFIndex CFStringGetLength(CFStringRef theString) {
  return theString == nullptr ? 0 : theString->utf16_length;
}

CFIndex CFStringGetMaximumSizeForEncoding(CFIndex length, CFStringEncoding encoding) {
  if (length < 0) return kCFNotFound;
  if (encoding == kCFStringEncodingASCII) return length;
  // One UTF-16 unit needs at most three UTF-8 bytes, and a pair needs four, less than the six
  // reckoned here. The terminator is not included, so callers add one. Lengths whose triple would
  // overflow give kCFNotFound.
  if (encoding == kCFStringEncodingUTF8) return length > LONG_MAX / 3 ? kCFNotFound : length * 3;
  return kCFNotFound;
}

Boolean CFStringGetCString(CFStringRef theString, char* buffer, CFIndex bufferSize,
                           CFStringEncoding encoding) {
  if (theString == nullptr || buffer == nullptr || bufferSize <= 0) return false;
  const std::string& text = theString->utf8;
  if (encoding == kCFStringEncodingASCII && !IsAscii(text)) return false;
  if (encoding != kCFStringEncodingASCII && encoding != kCFStringEncodingUTF8) return false;
  // Equal sizes fail too, since the terminator needs a byte: four bytes of text need a buffer of
  // five. Nothing has been written yet.
  if (text.size() >= static_cast<size_t>(bufferSize)) return false;
  std::memcpy(buffer, text.data(), text.size());
  buffer[text.size()] = '\0';
  return true;
}

}  // extern "C"
