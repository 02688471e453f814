#include "sink/uid_match.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dortalune {
namespace {

struct UIDCase {
  std::string a;
  std::string b;
  bool same;
};

TEST(UIDMatchTest, CanonicalEquivalence) {
  const std::vector<UIDCase> cases = {
      {"com.dortalune.audio.virtualmic", "com.dortalune.audio.virtualmic", true},
      {"com.dortalune.audio.virtualmic", "com.dortalune.audio.VirtualMic", false},
      {"com.dortalune.audio.virtualmic", "com.dortalune.audio.virtualmic ", false},
      {"com.dortalune.audio.virtualmic", " com.dortalune.audio.virtualmic", false},
      {"", "", true},
      {"", "a", false},
      // U+00E9 against e and U+0301: one text, two spellings.
      {"caf\xC3\xA9", "cafe\xCC\x81", true},
      {"cafe\xCC\x81", "caf\xC3\xA9", true},
      // U+00E8 (grave) is a different letter.
      {"caf\xC3\xA9", "caf\xC3\xA8", false},
      {"caf\xC3\xA9", "cafe", false},
      // Hangul syllable U+D55C against its jamo U+1112 U+1161 U+11AB.
      {"\xED\x95\x9C", "\xE1\x84\x92\xE1\x85\xA1\xE1\x86\xAB", true},
      // Combining marks in another order that is canonically the same
      // (U+0323 below, U+0307 above).
      {"q\xCC\xA3\xCC\x87", "q\xCC\x87\xCC\xA3", true},
      // One ASCII side and its canonical twin: U+212A KELVIN SIGN is K,
      // U+037E GREEK QUESTION MARK is the semicolon.
      {"K", "\xE2\x84\xAA", true},
      {"\xE2\x84\xAA", "K", true},
      {"uid;K", "uid\xCD\xBE\xE2\x84\xAA", true},
      {";", "\xCD\xBE", true},
      {"k", "\xE2\x84\xAA", false},
      // A zero byte inside non-ASCII text is text like any other.
      {std::string("caf\xC3\xA9\0x", 7), std::string("cafe\xCC\x81\0x", 8), true},
      {std::string("caf\xC3\xA9\0x", 7), "caf\xC3\xA9", false},
      // Nothing is trimmed, a leading U+FEFF byte order mark included.
      {"\xEF\xBB\xBFuid", "uid", false},
      // Compatibility forms are not canonical: U+FB01 "fi" ligature.
      {"\xEF\xAC\x81", "fi", false},
      // Case is never folded outside ASCII either.
      {"\xC3\x89", "\xC3\xA9", false},
      // Bytes that are not UTF-8 match only themselves.
      {"uid\xFF", "uid\xFF", true},
      {"uid\xFF", "uid\xFE", false},
      {"uid\xFF", "uid\xEF\xBF\xBD", false},
      // A surrogate, an overlong form and a truncated sequence are not UTF-8.
      {"\xED\xA0\x80", "\xED\xA0\x80", true},
      {"\xED\xA0\x80", "\xED\xA0\x81", false},
      {"\xC1\x81", "A", false},
      {"caf\xC3", "caf\xC3", true},
      {"caf\xC3", "caf\xC3\xA9", false},
      {std::string("a\0b", 3), std::string("a\0b", 3), true},
      {std::string("a\0b", 3), "a", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sameUID(c.a, c.b), c.same) << c.a << " / " << c.b;
  }
}

}  // namespace
}  // namespace dortalune
