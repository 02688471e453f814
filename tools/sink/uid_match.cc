/*
 * Settles UID equality by the cheapest test first: raw bytes, then an ASCII shortcut, then Core
 * Foundation normalization for pairs still undecided.
 */
#include "sink/uid_match.h"

#include <CoreFoundation/CoreFoundation.h>

#include <algorithm>

namespace dortalune {
namespace {

bool isASCII(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The text in canonical decomposition, owned by the caller; NULL when the
// bytes are not UTF-8 or memory runs out.
CFMutableStringRef createDecomposed(std::string_view text) {
  // The final false keeps a leading U+FEFF as text instead of consuming it as a byte order mark.
  CFStringRef string =
      CFStringCreateWithBytes(kCFAllocatorDefault, reinterpret_cast<const UInt8*>(text.data()),
                              static_cast<CFIndex>(text.size()), kCFStringEncodingUTF8, false);
  if (string == nullptr) return nullptr;
  CFMutableStringRef decomposed = CFStringCreateMutableCopy(kCFAllocatorDefault, 0, string);
  CFRelease(string);
  if (decomposed != nullptr) CFStringNormalize(decomposed, kCFStringNormalizationFormD);
  return decomposed;
}

}  // namespace

bool sameUID(std::string_view a, std::string_view b) {
  if (a == b) return true;
  // Both sides must be ASCII to stop here: "K" and U+212A differ in bytes yet decompose alike.
  if (isASCII(a) && isASCII(b)) return false;
  CFMutableStringRef left = createDecomposed(a);
  CFMutableStringRef right = createDecomposed(b);
  // A NULL side means unequal; identical bytes, valid UTF-8 or not, have already returned true.
  const bool same = left != nullptr && right != nullptr && CFEqual(left, right);
  if (left != nullptr) CFRelease(left);
  if (right != nullptr) CFRelease(right);
  return same;
}

}  // namespace dortalune
