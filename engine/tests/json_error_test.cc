// The reading error: its six message forms, choice lists, display text and
// debug form, and how a byte offset becomes a line and a column.
#include "json/error.h"

#include <gtest/gtest.h>

#include <string>

namespace kelvarine::json {
namespace {

// Names are put between backticks as they are, even when they contain a backtick or a line feed.
// The length form differs from the other two "invalid" forms in having no colon.
TEST(ErrorForms, SixMessageForms) {
  EXPECT_EQ(Error::missing_field("token").message(), "missing field `token`");
  EXPECT_EQ(Error::duplicate_field("a`b\nc").message(), "duplicate field `a`b\nc`");
  EXPECT_EQ(Error::unknown_variant("Shadow", {"web", "shadow", "native"}).message(),
            "unknown variant `Shadow`, expected one of `web`, `shadow`, `native`");
  EXPECT_EQ(Error::invalid_type("null", "struct Command").message(),
            "invalid type: null, expected struct Command");
  EXPECT_EQ(Error::invalid_value("map", "map with a single key").message(),
            "invalid value: map, expected map with a single key");
  EXPECT_EQ(Error::invalid_length(3, "an array of two").message(),
            "invalid length 3, expected an array of two");
}

// One name stands alone, two are joined by "or", and from three on the list starts with "one of"
// and uses commas only. The word "expected" is not part of the result.
TEST(ErrorForms, ChoiceListsOfOneTwoAndMoreNames) {
  const std::string_view one[] = {"mono"};
  const std::string_view two[] = {"mono", "stereo"};
  const std::string_view three[] = {"web", "shadow", "native"};
  EXPECT_EQ(choice_list(one), "`mono`");
  EXPECT_EQ(choice_list(two), "`mono` or `stereo`");
  EXPECT_EQ(choice_list(three), "one of `web`, `shadow`, `native`");
}

struct PositionCase {
  std::string text;
  std::size_t offset;
  std::uint64_t line;
  std::uint64_t column;
};

TEST(ErrorPosition, LinesCountLineFeedsColumnsCountBytesAfterTheLast) {
  const PositionCase cases[] = {
      {"", 0, 1, 0},
      {" ", 1, 1, 1},
      {"\n", 1, 2, 0},
      {"{\n}", 3, 2, 1},
      {"ab\ncd\nef", 7, 3, 1},
      {"ab\ncd\nef", 6, 3, 0},
      {"ab\ncd\nef", 99, 3, 2},
      {"\xc3\xa9\xc3\xa9", 4, 1, 4},
  };
  for (const auto& c : cases) {
    Error e = Error::at("m", c.text, c.offset);
    EXPECT_EQ(e.line(), c.line) << c.offset;
    EXPECT_EQ(e.column(), c.column) << c.offset;
  }
}

TEST(ErrorText, DisplayAddsPositionOnlyWhenPresent) {
  EXPECT_EQ(Error("missing field `mode`").display(), "missing field `mode`");
  // Column 0 is a real position, so it must be printed and not taken for a missing one.
  EXPECT_EQ(Error("EOF while parsing a value", 1, 0).display(),
            "EOF while parsing a value at line 1 column 0");
}

TEST(ErrorText, DebugQuotesTheMessage) {
  EXPECT_EQ(Error("EOF while parsing a value", 1, 0).debug(),
            "Error(\"EOF while parsing a value\", line: 1, column: 0)");
  EXPECT_EQ(Error("unknown variant `a\"b`, expected `x`", 2, 7).debug(),
            "Error(\"unknown variant `a\\\"b`, expected `x`\", line: 2, column: 7)");
  // The message holds single backslashes, which the debug form doubles; the literals here double
  // them once more for C++.
  EXPECT_EQ(Error("control character (\\u0000-\\u001F) found while parsing a string", 1, 3).debug(),
            "Error(\"control character (\\\\u0000-\\\\u001F) found while parsing a string\", line: "
            "1, column: 3)");
}

}  // namespace
}  // namespace kelvarine::json
