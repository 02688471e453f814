// The JSON text reader: every syntax error with its position, number kinds
// and values, string decoding and the nesting budget.
#include "json/text_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <string>

namespace kelvarine::json {
namespace {

// The text is a `std::string` because one row is a single zero byte.
struct SyntaxCase {
  std::string text;
  std::string message;
  std::uint64_t line;
  std::uint64_t column;
};

class SyntaxErrors : public ::testing::TestWithParam<SyntaxCase> {};

TEST_P(SyntaxErrors, MessageAndPosition) {
  const SyntaxCase& c = GetParam();
  BufferedTape tape;
  auto value = read_text(c.text, tape);
  // Stops the test if the text was accepted, since the lines below need an error to look at.
  ASSERT_FALSE(value.ok());
  EXPECT_EQ(value.error().message(), c.message);
  EXPECT_EQ(value.error().line(), c.line);
  EXPECT_EQ(value.error().column(), c.column);
}

const std::string kControl = "control character (\\u0000-\\u001F) found while parsing a string";

// Bad UTF-8 in a string is reported only at the closing quote, so an earlier or later control
// byte, bad escape or missing quote wins over it. A surrogate followed by an unsuitable second
// escape is reported at that escape's last digit. For an oversized exponent, leading zeros do not
// count: in "1e21474836480" the tenth digit makes 2147483648, one past the limit, so the column is
// 12 and not 13.
INSTANTIATE_TEST_SUITE_P(
    Table, SyntaxErrors,
    ::testing::Values(
        SyntaxCase{"", "EOF while parsing a value", 1, 0},
        SyntaxCase{" ", "EOF while parsing a value", 1, 1},
        SyntaxCase{"\n", "EOF while parsing a value", 2, 0},
        SyntaxCase{"[", "EOF while parsing a list", 1, 1},
        SyntaxCase{"[1", "EOF while parsing a list", 1, 2},
        SyntaxCase{"[1,", "EOF while parsing a value", 1, 3},
        SyntaxCase{"[1 2]", "expected `,` or `]`", 1, 4},
        SyntaxCase{"[1,]", "trailing comma", 1, 4}, SyntaxCase{"[1,\n ]", "trailing comma", 2, 2},
        SyntaxCase{"[,1]", "expected value", 1, 2},
        SyntaxCase{"{", "EOF while parsing an object", 1, 1},
        SyntaxCase{"{\"a\"", "EOF while parsing an object", 1, 4},
        SyntaxCase{"{\"a\" 1}", "expected `:`", 1, 6},
        SyntaxCase{"{\"a\":", "EOF while parsing a value", 1, 5},
        SyntaxCase{"{\"a\":1", "EOF while parsing an object", 1, 6},
        SyntaxCase{"{\"a\":1 \"b\":2}", "expected `,` or `}`", 1, 8},
        SyntaxCase{"{\"a\":1,}", "trailing comma", 1, 8},
        SyntaxCase{"{\"a\":1,", "EOF while parsing a value", 1, 7},
        SyntaxCase{"{1:2}", "key must be a string", 1, 2},
        SyntaxCase{"{\"a\":1, 2:3}", "key must be a string", 1, 9},
        SyntaxCase{"nul", "EOF while parsing a value", 1, 3},
        SyntaxCase{"nulx", "expected ident", 1, 4}, SyntaxCase{"trUe", "expected ident", 1, 3},
        SyntaxCase{"falze", "expected ident", 1, 4}, SyntaxCase{"NULL", "expected value", 1, 1},
        SyntaxCase{"x", "expected value", 1, 1}, SyntaxCase{"+1", "expected value", 1, 1},
        SyntaxCase{".5", "expected value", 1, 1}, SyntaxCase{"\x0c", "expected value", 1, 1},
        SyntaxCase{"\xef\xbb\xbf{}", "expected value", 1, 1},
        SyntaxCase{std::string("\0", 1), "expected value", 1, 1},
        SyntaxCase{"\"abc", "EOF while parsing a string", 1, 4},
        SyntaxCase{"\"a\\", "EOF while parsing a string", 1, 3},
        SyntaxCase{"\"\\x\"", "invalid escape", 1, 3},
        SyntaxCase{"\"\\U0041\"", "invalid escape", 1, 3},
        SyntaxCase{"\"\\u12G4\"", "invalid escape", 1, 6},
        SyntaxCase{"\"\\u12", "EOF while parsing a string", 1, 5},
        SyntaxCase{"\"\\uDC00\"", "lone leading surrogate in hex escape", 1, 7},
        SyntaxCase{"\"\\uD800\"", "unexpected end of hex escape", 1, 8},
        SyntaxCase{"\"\\uD800\\n\"", "unexpected end of hex escape", 1, 9},
        SyntaxCase{"\"\\uD800\\u0041\"", "lone leading surrogate in hex escape", 1, 13},
        SyntaxCase{"\"\\uD800\\uD800\"", "lone leading surrogate in hex escape", 1, 13},
        SyntaxCase{"\"\\uD800", "EOF while parsing a string", 1, 7},
        SyntaxCase{"\"\\uD800\\", "EOF while parsing a string", 1, 8},
        SyntaxCase{"\"\\uD800\\u12", "EOF while parsing a string", 1, 11},
        // Fewer than four bytes after the u: the text ends inside the escape,
        // whatever those bytes are; four or more: the first non-hex one is
        // refused.
        SyntaxCase{"\"\\u12\"", "EOF while parsing a string", 1, 6},
        SyntaxCase{"{\"x\":\"\\u12\"", "EOF while parsing a string", 1, 11},
        SyntaxCase{"{\n\"x\":\"\\uZ\"", "EOF while parsing a string", 2, 9},
        SyntaxCase{"\"\\u12G", "EOF while parsing a string", 1, 6},
        SyntaxCase{"\"\\uD83C\\u\"", "EOF while parsing a string", 1, 10},
        SyntaxCase{"\"\\uD83C\\uDF\"", "EOF while parsing a string", 1, 12},
        SyntaxCase{"\"\\u12\"}", "invalid escape", 1, 6},
        SyntaxCase{"\"\\uD83C\\uDF\"}", "invalid escape", 1, 12},
        SyntaxCase{"\"a\x01\"", kControl, 1, 3}, SyntaxCase{"\"a\tb\"", kControl, 1, 3},
        SyntaxCase{"\"a\nb\"", kControl, 2, 0},
        SyntaxCase{"\"\xff\"", "invalid unicode code point", 1, 3},
        SyntaxCase{"\"ab\xc3\"", "invalid unicode code point", 1, 5},
        SyntaxCase{"\"\xed\xa0\x80\"", "invalid unicode code point", 1, 5},
        SyntaxCase{"\"\xc0\xaf\"", "invalid unicode code point", 1, 4},
        SyntaxCase{"\"\xe0\x80\xaf\"", "invalid unicode code point", 1, 5},
        SyntaxCase{"\"\xf4\x90\x80\x80\"", "invalid unicode code point", 1, 6},
        SyntaxCase{"\"\xf5\x80\x80\x80\"", "invalid unicode code point", 1, 6},
        SyntaxCase{"\"\x80\"", "invalid unicode code point", 1, 3},
        SyntaxCase{"\"0123456789\xff 0123456789\"", "invalid unicode code point", 1, 24},
        SyntaxCase{"\"\xff\x01\"", kControl, 1, 3},
        SyntaxCase{"\"\xff\\q\"", "invalid escape", 1, 4},
        SyntaxCase{"\"\xff", "EOF while parsing a string", 1, 2},
        SyntaxCase{"01", "invalid number", 1, 2}, SyntaxCase{"-01", "invalid number", 1, 3},
        SyntaxCase{"-", "EOF while parsing a value", 1, 1},
        SyntaxCase{"-x", "invalid number", 1, 2}, SyntaxCase{"- 1", "invalid number", 1, 2},
        SyntaxCase{"1.", "EOF while parsing a value", 1, 2},
        SyntaxCase{"1.x", "invalid number", 1, 3}, SyntaxCase{"1.e5", "invalid number", 1, 3},
        SyntaxCase{"1e", "EOF while parsing a value", 1, 2},
        SyntaxCase{"1e+", "EOF while parsing a value", 1, 3},
        SyntaxCase{"1E-x", "invalid number", 1, 4}, SyntaxCase{"1ex", "invalid number", 1, 3},
        SyntaxCase{"1e309", "number out of range", 1, 5},
        SyntaxCase{"-1e400", "number out of range", 1, 6},
        // Just above the largest double, by more than half its last step.
        SyntaxCase{"1.7976931348623159e308", "number out of range", 1, 22},
        SyntaxCase{"123456789012345678901234567890e300", "number out of range", 1, 34},
        SyntaxCase{"0.0000001e316", "number out of range", 1, 13},
        // The exponent as written fits, however far the significand's point
        // shifts it: at the last byte.
        SyntaxCase{"4000e2147483647", "number out of range", 1, 15},
        // A non-zero significand and an exponent whose value as written runs
        // past 2147483647: refused at the digit that takes it past.
        SyntaxCase{"[0.4e00669999999999]", "number out of range", 1, 17},
        SyntaxCase{"[1e999999999999]", "number out of range", 1, 13},
        SyntaxCase{"1e21474836480", "number out of range", 1, 12},
        SyntaxCase{"-1E+99999999999", "number out of range", 1, 14},
        SyntaxCase{"0.0001e99999999999", "number out of range", 1, 17},
        SyntaxCase{"18446744073709551616e99999999999", "number out of range", 1, 31},
        SyntaxCase{"1 2", "trailing characters", 1, 3},
        SyntaxCase{"{}\x0c", "trailing characters", 1, 3},
        SyntaxCase{"[]]", "trailing characters", 1, 3}));

// The enclosing unnamed namespace keeps this type apart from the struct of the same name in the
// describe tests.
struct FloatCase {
  const char* text;
  double value;
};

// Too large a number is an error, but too small a one quietly becomes zero. 9007199254740993 is
// 2^53 + 1, halfway between two doubles, and goes to the even neighbour ...992. An integer of 2^64
// or more also reads as a float.
TEST(Numbers, FloatsReadToTheNearestDouble) {
  const FloatCase cases[] = {
      {"5.0", 5.0},
      {"5e0", 5.0},
      {"1E2", 100.0},
      {"0.1", 0.1},
      {"-2.5e-7", -2.5e-7},
      {"123.456e2", 12345.6},
      {"1e-400", 0.0},
      {"0e999999", 0.0},
      {"1.7976931348623157e308", 1.7976931348623157e308},
      {"2.2250738585072014e-308", 2.2250738585072014e-308},
      {"4.9e-324", 4.9e-324},
      // Either side of half the smallest subnormal: up to it, or down to zero.
      {"2.4703282292062328e-324", 4.9e-324},
      {"2.4703282292062327e-324", 0.0},
      {"9007199254740993.0", 9007199254740992.0},
      {"0.1000000000000000000000000001", 0.1},
      {"18446744073709551616", 18446744073709551616.0},
      {"100000000000000000000000000000000000000", 1e38},
      {"0.000000000000000000000000000000000000001e39", 1.0},
      // An exponent past 2147483647 with a zero significand or a minus sign.
      {"0e99999999999", 0.0},
      {"0.000e00669999999999", 0.0},
      {"1e-99999999999", 0.0},
      {"0.4e-00669999999999", 0.0},
  };
  for (const auto& c : cases) {
    BufferedTape tape;
    auto value = read_text(c.text, tape);
    ASSERT_TRUE(value.ok()) << c.text;
    ASSERT_EQ(value->number_kind(), NumberKind::kFloat) << c.text;
    // Exact equality is meant, as a result one step off is already wrong. It can't tell 0.0 from
    // -0.0, though, so signs are checked apart below.
    EXPECT_EQ(value->as_float(), c.value) << c.text;
  }
  BufferedTape tape;
  // Values that vanish to zero must keep their minus sign, which only `signbit` can show.
  for (const char* text : {"-1e-400", "-0e99999999999", "-1e-99999999999"}) {
    auto tiny = read_text(text, tape);
    ASSERT_TRUE(tiny.ok()) << text;
    EXPECT_TRUE(std::signbit(tiny->as_float())) << text;
  }
  // Every digit of such an exponent is read.
  auto list = read_text("[1e-99999999999,0e99999999999,2]", tape);
  ASSERT_TRUE(list.ok());
  // Three elements prove that the reader went on after the whole exponent; digits left over from
  // it would have stood where a comma must be.
  EXPECT_EQ(list->size(), 3u);
}

// Both sides must give the same double for the same text, with no tolerance.
TEST(Numbers, RandomFloatsMatchTheCLibrary) {
  // A fixed seed yields the same 20000 texts on each run, so a failure can be repeated.
  std::mt19937_64 rng(7);
  for (int i = 0; i < 20000; ++i) {
    // Up to 11 digits before the point; odd rounds add up to 13 after it, so the significand often
    // has more digits than a double can hold and rounding matters.
    std::string text = std::to_string(rng() % 100000000000ull);
    if (i % 2) text.append(".").append(std::to_string(rng() % 10000000000000ull));
    // The cast comes before the subtraction because `rng()` is unsigned and would wrap below zero.
    // The exponent lies from -300 to 289, so the value stays under 1e300 and never overflows. The
    // "e" is added even for exponent 0, which keeps the number a float.
    const int exponent = static_cast<int>(rng() % 590) - 300;
    text.append("e").append(std::to_string(exponent));
    BufferedTape tape;
    auto value = read_text(text, tape);
    ASSERT_TRUE(value.ok()) << text;
    EXPECT_EQ(value->as_float(), std::strtod(text.c_str(), nullptr)) << text;
  }
}

// Numbers without a minus sign, zero included, are unsigned, and negative ones are signed. The two
// limits are 2^64 - 1 and -2^63.
TEST(Numbers, IntegersAtTheEdgesOfTheirKinds) {
  BufferedTape tape;
  auto max = read_text("18446744073709551615", tape);
  ASSERT_TRUE(max.ok());
  EXPECT_EQ(max->number_kind(), NumberKind::kUnsigned);
  EXPECT_EQ(max->as_unsigned(), 18446744073709551615ull);
  auto min = read_text("-9223372036854775808", tape);
  ASSERT_TRUE(min.ok());
  EXPECT_EQ(min->number_kind(), NumberKind::kSigned);
  // Taken from `numeric_limits` because C++ reads the literal as a minus applied to
  // 9223372036854775808, which doesn't fit the signed type.
  EXPECT_EQ(min->as_signed(), std::numeric_limits<std::int64_t>::min());
  auto zero = read_text("0", tape);
  EXPECT_EQ(zero->number_kind(), NumberKind::kUnsigned);
  auto minus_one = read_text("-1", tape);
  EXPECT_EQ(minus_one->as_signed(), -1);
}

// `std::string` on both sides, as the escape for code point 0 decodes to a zero byte.
struct StringCase {
  std::string json;
  std::string text;
};

// Hex digits may be of either case. The pair d83c dfa4 joins to 0x10000 + 0x3c * 0x400 + 0x3a4,
// which is 0x1f3a4 and takes four UTF-8 bytes. Byte 7f passes unescaped because only bytes below
// 20 are refused as control characters.
TEST(Strings, EscapesDecodeAndPlainBytesPassThrough) {
  const StringCase cases[] = {
      {"\"\"", ""},
      {"\"abc\"", "abc"},
      {"\"\\\"\\\\\\/\\b\\f\\n\\r\\t\"", "\"\\/\b\f\n\r\t"},
      {"\"\\u00e9\\u00E9\"", "\xc3\xa9\xc3\xa9"},
      {"\"\\u0000\"", std::string("\0", 1)},
      {"\"\\ud83c\\udfa4\"", "\xf0\x9f\x8e\xa4"},
      {"\"\\uFFFF\"", "\xef\xbf\xbf"},
      {"\"caf\xc3\xa9 \xe6\x97\xa5\xf0\x9f\x8e\xa4\"", "caf\xc3\xa9 \xe6\x97\xa5\xf0\x9f\x8e\xa4"},
      {"\"\x7f\"", "\x7f"},
  };
  for (const auto& c : cases) {
    BufferedTape tape;
    auto value = read_text(c.json, tape);
    ASSERT_TRUE(value.ok()) << c.json;
    EXPECT_EQ(value->as_text(), c.text) << c.json;
  }
}

// Moves each special byte through all 37 places in and around a 36-byte filler, so a scan that
// takes several bytes at a time meets it at each position of a block.
TEST(Strings, SpecialBytesAreFoundAtEveryOffsetOfALongString) {
  const std::string filler = "abcdefghijklmnopqrstuvwxyz0123456789";
  for (std::size_t at = 0; at <= filler.size(); ++at) {
    const std::string head = filler.substr(0, at);
    const std::string tail = filler.substr(at);
    // Unescaped texts point into the text read: keep each one alive.
    BufferedTape tape;
    const std::string escaped_json = "\"" + head + "\\n" + tail + "\"";
    auto escaped = read_text(escaped_json, tape);
    ASSERT_TRUE(escaped.ok());
    EXPECT_EQ(escaped->as_text(), head + "\n" + tail);
    const std::string accented_json = "\"" + head + "\xc3\xa9" + tail + "\"";
    auto accented = read_text(accented_json, tape);
    ASSERT_TRUE(accented.ok());
    EXPECT_EQ(accented->as_text(), head + "\xc3\xa9" + tail);
    // The text can be a temporary here because the read fails and no string is taken from it.
    auto control = read_text("\"" + head + "\x1f" + tail + "\"", tape);
    ASSERT_FALSE(control.ok());
    // The opening quote is column 1 and the head takes the next `at` columns, so the control byte
    // is at `at + 2`; with an empty head that is 2.
    EXPECT_EQ(control.error().column(), at + 2);
    // The same walk for the closing quote, with nothing after it.
    const std::string ended_json = "\"" + head + "\"";
    auto ended = read_text(ended_json, tape);
    ASSERT_TRUE(ended.ok());
    EXPECT_EQ(ended->as_text(), head);
  }
}

// Arrays and objects are held to the same limit of 127 open levels.
TEST(Nesting, HundredTwentySevenLevelsReadTheNextFails) {
  for (const char* pair : {"[]", "{}"}) {
    std::string ok;
    // An array level adds one byte and an object level five, the brace, the quoted key and the
    // colon.
    for (int i = 0; i < 127; ++i) ok += pair[0] == '[' ? "[" : "{\"k\":";
    std::string deeper = ok + (pair[0] == '[' ? "[" : "{\"k\":");
    // Takes the text by value, so `ok` stays as built. The innermost array may stay empty, but the
    // innermost object has an open key that needs a value.
    auto close = [&](std::string text, int levels) {
      if (pair[0] == '{') text += "1";  // the innermost object holds a number
      for (int i = 0; i < levels; ++i) text += pair[1];
      return text;
    };
    BufferedTape tape;
    EXPECT_TRUE(read_text(close(ok, 127), tape).ok()) << pair;
    auto failed = read_text(close(deeper, 128), tape);
    ASSERT_FALSE(failed.ok()) << pair;
    EXPECT_EQ(failed.error().message(), "recursion limit exceeded");
    // The failure comes at the bracket that opens level 128, before anything is closed. For arrays
    // that is byte 128; for objects 127 levels of five bytes precede it, so it is byte 636, which
    // is 128 * 5 - 4.
    EXPECT_EQ(failed.error().column(), pair[0] == '[' ? 128u : 128u * 5 - 4);
  }
}

}  // namespace
}  // namespace kelvarine::json
