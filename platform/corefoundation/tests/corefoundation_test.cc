/*
 * Checks the string and UUID calls through the public C interface alone. Table-driven cases cover
 * which bytes make a string, its length in UTF-16 units and the four normalization forms; single
 * tests cover buffer limits, equality, reference counts and the sharing of constant UUIDs. Objects
 * made by the creating calls are released by the test that made them, while constants need no
 * release.
 */
#include <CoreFoundation/CoreFoundation.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

struct StringCase {
  const char* name;
  std::string bytes;
  CFStringEncoding encoding;
  bool valid;
  // Compared only for valid cases; the refused ones carry 0 as a filler.
  CFIndex utf16_length;
};

class StringCreation : public ::testing::TestWithParam<StringCase> {};

// A valid text also makes the round trip: it is copied out through a buffer of the advertised
// maximum size and must match the input bytes.
TEST_P(StringCreation, AcceptsOnlyWellFormedTextAndCountsUtf16Units) {
  const StringCase& c = GetParam();
  CFStringRef s = CFStringCreateWithCString(kCFAllocatorDefault, c.bytes.c_str(), c.encoding);
  if (!c.valid) {
    EXPECT_EQ(s, nullptr);
    return;
  }
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(CFGetTypeID(s), CFStringGetTypeID());
  EXPECT_EQ(CFStringGetLength(s), c.utf16_length);
  // The maximum leaves out the terminator, hence the 1. Four units in UTF-8 give 4 * 3 + 1 = 13
  // bytes, enough for a five-byte text.
  const CFIndex size = CFStringGetMaximumSizeForEncoding(CFStringGetLength(s), c.encoding) + 1;
  EXPECT_GE(size, static_cast<CFIndex>(c.bytes.size()) + 1);
  // Filled with a letter and not zeros, so the terminator has to come from CFStringGetCString
  // itself.
  std::vector<char> buffer(static_cast<size_t>(size), 'x');
  ASSERT_TRUE(CFStringGetCString(s, buffer.data(), size, c.encoding));
  EXPECT_EQ(std::string(buffer.data()), c.bytes);
  CFRelease(s);
}

// Byte count and unit count differ on purpose in some cases: five bytes with one two-byte sequence
// count 4, a three-byte sequence counts 1 and a four-byte one counts 2. The same accented bytes
// are accepted as UTF-8 and refused as ASCII.
INSTANTIATE_TEST_SUITE_P(
    Cases, StringCreation,
    ::testing::Values(
        StringCase{"empty", "", kCFStringEncodingUTF8, true, 0},
        StringCase{"ascii", "Kelvarine Virtual Mic", kCFStringEncodingUTF8, true, 21},
        StringCase{"two_byte", "caf\xC3\xA9", kCFStringEncodingUTF8, true, 4},
        StringCase{"three_byte", "\xE2\x82\xAC", kCFStringEncodingUTF8, true, 1},
        StringCase{"four_byte_is_a_pair", "\xF0\x9F\x8E\xA4", kCFStringEncodingUTF8, true, 2},
        StringCase{"ascii_encoding", "uid", kCFStringEncodingASCII, true, 3},
        StringCase{"high_byte_in_ascii", "caf\xC3\xA9", kCFStringEncodingASCII, false, 0},
        StringCase{"overlong", "\xC0\xAF", kCFStringEncodingUTF8, false, 0},
        StringCase{"surrogate", "\xED\xA0\x80", kCFStringEncodingUTF8, false, 0},
        StringCase{"above_unicode", "\xF4\x90\x80\x80", kCFStringEncodingUTF8, false, 0},
        StringCase{"truncated", "ab\xE2\x82", kCFStringEncodingUTF8, false, 0},
        StringCase{"lone_continuation", "\x80", kCFStringEncodingUTF8, false, 0},
        StringCase{"unsupported_encoding", "abc", 0x0100, false, 0}),
    [](const auto& test_info) { return std::string(test_info.param.name); });

// The text has four bytes, so a buffer of 4 is one short and 5 is the exact fit. A size of zero
// and a null string must fail as well.
TEST(CFString, GetCStringRefusesABufferWithoutRoomForTheTerminator) {
  CFStringRef s = CFStringCreateWithCString(nullptr, "abcd", kCFStringEncodingUTF8);
  char buffer[5];
  EXPECT_FALSE(CFStringGetCString(s, buffer, 4, kCFStringEncodingUTF8));
  EXPECT_TRUE(CFStringGetCString(s, buffer, 5, kCFStringEncodingUTF8));
  EXPECT_STREQ(buffer, "abcd");
  EXPECT_FALSE(CFStringGetCString(s, buffer, 0, kCFStringEncodingUTF8));
  EXPECT_FALSE(CFStringGetCString(nullptr, buffer, 5, kCFStringEncodingUTF8));
  CFRelease(s);
}

// The first two strings are separate objects, so equality cannot come from the pointer. The third
// differs only by a trailing space.
TEST(CFString, EqualityIsByContents) {
  CFStringRef a = CFStringCreateWithCString(nullptr, "uid", kCFStringEncodingUTF8);
  CFStringRef b = CFStringCreateWithCString(nullptr, "uid", kCFStringEncodingUTF8);
  CFStringRef c = CFStringCreateWithCString(nullptr, "uid ", kCFStringEncodingUTF8);
  EXPECT_TRUE(CFEqual(a, b));
  EXPECT_FALSE(CFEqual(a, c));
  EXPECT_FALSE(CFEqual(a, nullptr));
  // Two nulls are not equal, although the pointers match: the null test comes before the pointer
  // comparison.
  EXPECT_FALSE(CFEqual(nullptr, nullptr));
  CFRelease(a);
  CFRelease(b);
  CFRelease(c);
}

// Passes the length explicitly, so zero bytes inside the text survive. The caller owns the result
// and releases it.
CFStringRef FromBytes(const std::string& bytes) {
  return CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(bytes.data()),
                                 static_cast<CFIndex>(bytes.size()), kCFStringEncodingUTF8, false);
}

TEST(CFString, CreateWithBytesTakesZeroBytesAsTextAndRefusesIllFormedBytes) {
  // The explicit 4 is needed, as a string built from the literal alone would stop at the zero
  // byte.
  const std::string with_zero("a\0\xC3\xA9", 4);
  CFStringRef s = FromBytes(with_zero);
  ASSERT_NE(s, nullptr);
  // Four bytes make three units: the letter, the zero and one two-byte sequence.
  EXPECT_EQ(CFStringGetLength(s), 3);
  CFStringRef prefix = FromBytes("a");
  // The two would be equal if the text had been cut at its zero byte.
  EXPECT_FALSE(CFEqual(s, prefix));
  CFRelease(prefix);
  CFRelease(s);

  // A null pointer is accepted with a length of zero and gives an empty string, not null.
  CFStringRef empty = CFStringCreateWithBytes(nullptr, nullptr, 0, kCFStringEncodingUTF8, false);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(CFStringGetLength(empty), 0);
  CFRelease(empty);

  EXPECT_EQ(FromBytes("ab\xE2\x82"), nullptr);
  EXPECT_EQ(FromBytes("\xED\xA0\x80"), nullptr);
  const UInt8 byte = 'a';
  // The pointer is valid here, so the refusal comes from the negative length alone, and on the
  // next line from the encoding alone.
  EXPECT_EQ(CFStringCreateWithBytes(nullptr, &byte, -1, kCFStringEncodingUTF8, false), nullptr);
  EXPECT_EQ(CFStringCreateWithBytes(nullptr, &byte, 1, 0x0100, false), nullptr);
}

struct NormalizeCase {
  const char* name;
  std::string text;
  CFStringNormalizationForm form;
  std::string expected;
};

class StringNormalization : public ::testing::TestWithParam<NormalizeCase> {};

// Both the text and the cached length must match a string created directly from the expected
// bytes.
TEST_P(StringNormalization, BringsAMutableCopyToTheFormAndLeavesTheSourceAlone) {
  const NormalizeCase& c = GetParam();
  CFStringRef source = FromBytes(c.text);
  CFStringRef expected = FromBytes(c.expected);
  ASSERT_NE(source, nullptr);
  ASSERT_NE(expected, nullptr);
  CFMutableStringRef copy = CFStringCreateMutableCopy(nullptr, 0, source);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(CFGetTypeID(copy), CFStringGetTypeID());
  // Checked before normalizing, so a faulty copy is not mistaken for a faulty normalization.
  EXPECT_TRUE(CFEqual(copy, source));
  CFStringNormalize(copy, c.form);
  EXPECT_TRUE(CFEqual(copy, expected));
  // Fails if the length is not counted again: the first case grows from 4 units to 5 when the
  // accent becomes a mark of its own.
  EXPECT_EQ(CFStringGetLength(copy), CFStringGetLength(expected));
  // Built anew from the same bytes, because the source itself may have been changed through shared
  // storage.
  CFStringRef unchanged = FromBytes(c.text);
  EXPECT_TRUE(CFEqual(source, unchanged));
  CFRelease(unchanged);
  CFRelease(copy);
  CFRelease(expected);
  CFRelease(source);
}

// The ligature appears twice to separate the canonical forms, which keep it, from the
// compatibility forms, which split it in two letters. The case with two marks expects them in
// swapped order, since decomposition also sorts combining marks. The last case has nothing to
// decompose and must keep its pair.
INSTANTIATE_TEST_SUITE_P(
    Cases, StringNormalization,
    ::testing::Values(
        NormalizeCase{"decomposes", "caf\xC3\xA9", kCFStringNormalizationFormD, "cafe\xCC\x81"},
        NormalizeCase{"composes", "cafe\xCC\x81", kCFStringNormalizationFormC, "caf\xC3\xA9"},
        NormalizeCase{"kelvin_sign_is_k", "\xE2\x84\xAA", kCFStringNormalizationFormD, "K"},
        NormalizeCase{"orders_marks", "q\xCC\x87\xCC\xA3", kCFStringNormalizationFormD,
                      "q\xCC\xA3\xCC\x87"},
        NormalizeCase{"canonical_keeps_ligature", "\xEF\xAC\x81", kCFStringNormalizationFormD,
                      "\xEF\xAC\x81"},
        NormalizeCase{"compatibility_splits_ligature", "\xEF\xAC\x81", kCFStringNormalizationFormKC,
                      "fi"},
        NormalizeCase{"hangul_to_jamo", "\xED\x95\x9C", kCFStringNormalizationFormKD,
                      "\xE1\x84\x92\xE1\x85\xA1\xE1\x86\xAB"},
        NormalizeCase{"pair_stays_a_pair", "\xF0\x9F\x8E\xA4", kCFStringNormalizationFormD,
                      "\xF0\x9F\x8E\xA4"}),
    [](const auto& test_info) { return std::string(test_info.param.name); });

// A created string starts with one reference. The count is read only while at least one is left,
// because the last release frees the object.
TEST(CFRetainRelease, CountsReferences) {
  CFStringRef s = CFStringCreateWithCString(nullptr, "x", kCFStringEncodingUTF8);
  EXPECT_EQ(CFGetRetainCount(s), 1);
  EXPECT_EQ(CFRetain(s), s);
  EXPECT_EQ(CFGetRetainCount(s), 2);
  CFRelease(s);
  EXPECT_EQ(CFGetRetainCount(s), 1);
  CFRelease(s);
}

TEST(CFUUID, ConstantsAreInternedAndEqualToCreatedCopies) {
  CFUUIDRef a =
      CFUUIDGetConstantUUIDWithBytes(nullptr, 0x44, 0x3A, 0xBA, 0xB8, 0xE7, 0xB3, 0x49, 0x1A, 0xB9,
                                     0x85, 0xBE, 0xB9, 0x18, 0x70, 0x30, 0xDB);
  CFUUIDRef b =
      CFUUIDGetConstantUUIDWithBytes(nullptr, 0x44, 0x3A, 0xBA, 0xB8, 0xE7, 0xB3, 0x49, 0x1A, 0xB9,
                                     0x85, 0xBE, 0xB9, 0x18, 0x70, 0x30, 0xDB);
  // Differs from the first constant in its last byte only, 0xDC against 0xDB, so a comparison that
  // stops short would find them equal.
  CFUUIDRef other =
      CFUUIDGetConstantUUIDWithBytes(nullptr, 0x44, 0x3A, 0xBA, 0xB8, 0xE7, 0xB3, 0x49, 0x1A, 0xB9,
                                     0x85, 0xBE, 0xB9, 0x18, 0x70, 0x30, 0xDC);
  ASSERT_NE(a, nullptr);
  // Compares pointers: the second request must return the very object made by the first.
  EXPECT_EQ(a, b);
  EXPECT_FALSE(CFEqual(a, other));
  CFRelease(a);  // constants survive a release
  EXPECT_EQ(CFUUIDGetUUIDBytes(a).byte15, 0xDB);

  // Goes through the bytes and back, giving a separate counted object that is equal to the
  // constant in both directions.
  CFUUIDRef copy = CFUUIDCreateFromUUIDBytes(nullptr, CFUUIDGetUUIDBytes(a));
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, a);
  EXPECT_TRUE(CFEqual(copy, a));
  EXPECT_TRUE(CFEqual(a, copy));
  EXPECT_EQ(CFGetTypeID(copy), CFUUIDGetTypeID());
  CFRelease(copy);
}

// Equality has to compare types before contents, because each class casts the other object to its
// own type. The constant is not released; the string is.
TEST(CFUUID, DiffersFromAStringOfAnyContents) {
  CFUUIDRef u =
      CFUUIDGetConstantUUIDWithBytes(nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  CFStringRef s = CFStringCreateWithCString(nullptr, "", kCFStringEncodingUTF8);
  EXPECT_FALSE(CFEqual(u, s));
  CFRelease(s);
}

TEST(CFUUID, ConcurrentFirstLookupsGiveOneConstant) {
  // Sized in advance, so the vector never reallocates and each thread writes only its own element
  // without a lock.
  std::vector<CFUUIDRef> seen(8);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < seen.size(); ++i) {
    threads.emplace_back([&seen, i] {
      seen[i] =
          CFUUIDGetConstantUUIDWithBytes(nullptr, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6);
    });
  }
  // All threads are joined before the results are read; the joins also make their writes visible
  // here.
  for (auto& t : threads) t.join();
  // The order in which the threads got the table's lock must not matter: each pointer has to equal
  // the first.
  for (CFUUIDRef u : seen) EXPECT_EQ(u, seen[0]);
}

}  // namespace
