// The well-formed UTF-8 check at the bounds of each sequence length.
#include "json/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace kelvarine::json {
namespace {

struct Utf8Case {
  std::string text;
  bool well_formed;
};

TEST(Utf8, AcceptsShortestFormsUpToU10FFFFOnly) {
  const Utf8Case cases[] = {
      {"", true},
      {"plain ascii \x7f", true},
      {"\xc2\x80\xdf\xbf", true},                  // U+0080, U+07FF
      {"\xe0\xa0\x80\xef\xbf\xbf", true},          // U+0800, U+FFFF
      {"\xed\x9f\xbf\xee\x80\x80", true},          // U+D7FF, U+E000
      {"\xf0\x90\x80\x80\xf4\x8f\xbf\xbf", true},  // U+10000, U+10FFFF
      {"\xc0\xaf", false},                         // overlong two-byte form
      {"\xc1\xbf", false},
      {"\xe0\x9f\xbf", false},      // overlong three-byte form
      {"\xed\xa0\x80", false},      // a surrogate
      {"\xf0\x8f\xbf\xbf", false},  // overlong four-byte form
      {"\xf4\x90\x80\x80", false},  // above U+10FFFF
      {"\xf5\x80\x80\x80", false},
      {"\x80", false},          // a lone continuation byte
      {"a\xe2\x82", false},     // cut short by the end
      {"\xe2\x28\xa1", false},  // a continuation byte missing
      {"\xf0\x9f\x8e\x28", false},
  };
  for (const Utf8Case& c : cases) {
    EXPECT_EQ(is_utf8(c.text), c.well_formed) << testing::PrintToString(c.text);
  }
}

}  // namespace
}  // namespace kelvarine::json
