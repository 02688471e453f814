// How values are shown inside error messages: float layout, text quoting
// and the {found} descriptions of each kind.
#include "json/describe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "json/json_value.h"
#include "json/text_reader.h"

namespace kelvarine::json {
namespace {

struct FloatCase {
  double value;
  const char* text;
};

TEST(FloatText, PositionalBetweenExponentsMinusFiveAndFifteenScientificElsewhere) {
  const FloatCase cases[] = {
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {5.0, "5.0"},
      {1.5, "1.5"},
      {123.25, "123.25"},
      {100.0, "100.0"},
      {15.0, "15.0"},
      {0.1, "0.1"},
      {0.5, "0.5"},
      {0.00123, "0.00123"},
      {1e15, "1000000000000000.0"},
      {1e16, "1e+16"},
      {1.5e16, "1.5e+16"},
      {0.00001, "0.00001"},
      {0.000001, "1e-6"},
      {-2.5e-7, "-2.5e-7"},
      {2.5e-7, "2.5e-7"},
      {5e-324, "5e-324"},
      {18446744073709551616.0, "1.8446744073709552e+19"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
      {-123456.789, "-123456.789"},
      {1234567890123456.7, "1234567890123456.8"},
      {0.30000000000000004, "0.30000000000000004"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(float_text(c.value), c.text) << c.text;
  }
}

// Both fields are `std::string` because one case holds a zero byte, at which a C string would end.
struct QuoteCase {
  std::string text;
  std::string quoted;
};

TEST(QuoteText, EscapesQuotesBackslashesControlsInvisiblesAndCombiningMarks) {
  const QuoteCase cases[] = {
      {"abc", "\"abc\""},
      {"", "\"\""},
      {"a\"b", "\"a\\\"b\""},
      {"a\\b", "\"a\\\\b\""},
      {"it's", "\"it's\""},
      {"a\nb", "\"a\\nb\""},
      {"\t\r", "\"\\t\\r\""},
      {std::string("\0", 1), "\"\\0\""},
      {"\x1b[0m", "\"\\u{1b}[0m\""},
      {"\x7f", "\"\\u{7f}\""},
      {"a b", "\"a b\""},
      {"\xc2\xa0", "\"\\u{a0}\""},              // no-break space (Zs)
      {"e\xcc\x81", "\"e\\u{301}\""},           // combining acute accent
      {"\xe2\x80\xa8", "\"\\u{2028}\""},        // line separator
      {"\xe2\x80\x8b", "\"\\u{200b}\""},        // zero width space (Cf)
      {"\xee\x80\x80", "\"\\u{e000}\""},        // private use
      {"\xf4\x8f\xbf\xbf", "\"\\u{10ffff}\""},  // unassigned
      {"caf\xc3\xa9 \xe6\x97\xa5", "\"caf\xc3\xa9 \xe6\x97\xa5\""},
      {"\xf0\x9f\x8e\xa4", "\"\xf0\x9f\x8e\xa4\""},  // emoji stands for itself
      {"\xff", "\"\\u{fffd}\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(quote_text(c.text), c.quoted) << c.quoted;
  }
}

struct FoundCase {
  const char* json;
  const char* found;
};

// Integers that fit neither 64-bit kind become floating point: 18446744073709551615 is still an
// integer, one more is not. "-0" is floating point too, since an integer could not keep its sign.
TEST(Describe, EveryKindOfValueReadFromText) {
  const FoundCase cases[] = {
      {"null", "null"},
      {"true", "boolean `true`"},
      {"false", "boolean `false`"},
      {"5", "integer `5`"},
      {"-5", "integer `-5`"},
      {"0", "integer `0`"},
      {"18446744073709551615", "integer `18446744073709551615`"},
      {"-9223372036854775808", "integer `-9223372036854775808`"},
      {"5.0", "floating point `5.0`"},
      {"5e0", "floating point `5.0`"},
      {"-0", "floating point `-0.0`"},
      {"18446744073709551616", "floating point `1.8446744073709552e+19`"},
      {"-9223372036854775809", "floating point `-9.223372036854776e+18`"},
      {"\"abc\"", "string \"abc\""},
      {"\"a\\\"b\"", "string \"a\\\"b\""},
      {"\"\\u001b\"", "string \"\\u{1b}\""},
      {"[1]", "sequence"},
      {"{}", "map"},
  };
  for (const auto& c : cases) {
    // Declared before the value and in the same scope, so the tape is still alive when the value
    // is described.
    BufferedTape tape;
    auto value = read_text(c.json, tape);
    ASSERT_TRUE(value.ok()) << c.json;
    EXPECT_EQ(describe(*value), c.found) << c.json;
    // The same text is expected from the owned tree, so the conversion must keep the number kind
    // and both forms of `describe` must agree.
    EXPECT_EQ(describe(to_json_value(*value)), c.found) << c.json;
  }
}

TEST(Describe, TextOfThreeLettersIsTwelveCharacters) {
  // Six letters of "string", one space, two quotes and the three letters themselves make 12.
  EXPECT_EQ(describe_text("abc").size(), 12u);
}

}  // namespace
}  // namespace kelvarine::json
