/*
 * Runs two tables of cases, one comparing whole arrays with their exact layout and one comparing
 * single string literals. The string cases also go through prettyJsonArray and back through
 * parseJsonRows, so a literal that matches its table entry must still decode to the original text.
 * A new case needs only a new table entry.
 */
#include "device-list/pretty_json.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "json_rows.h"

namespace dortalune {
namespace {

struct LayoutCase {
  std::string name;
  std::vector<JsonStringObject> objects;
  std::string expected;
};

class PrettyJsonLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(PrettyJsonLayoutTest, WritesTheLayout) {
  const LayoutCase& c = GetParam();
  EXPECT_EQ(prettyJsonArray(c.objects), c.expected);
}

// The expected texts pin two-space indents, " : " between key and value, no newline after the last
// bracket, and an empty line inside an empty array or object. Each case name becomes part of a
// test's name, so it must be unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrettyJsonLayoutTest,
    ::testing::Values(
        LayoutCase{"EmptyArray", {}, "[\n\n]"},
        LayoutCase{
            "OneObject",
            {{{"id", "2"}, {"name", "Mic"}, {"uid", ""}}},
            "[\n  {\n    \"id\" : \"2\",\n    \"name\" : \"Mic\",\n    \"uid\" : \"\"\n  }\n]"},
        LayoutCase{"TwoObjectsInOrder",
                   {{{"id", "7"}}, {{"id", "3"}}},
                   "[\n  {\n    \"id\" : \"7\"\n  },\n  {\n    \"id\" : \"3\"\n  }\n]"},
        LayoutCase{"EmptyObject", {{}}, "[\n  {\n\n  }\n]"}),
    [](const ::testing::TestParamInfo<LayoutCase>& param) { return param.param.name; });

struct EscapeCase {
  std::string name;
  std::string text;
  std::string literal;
};

class JsonStringEscapeTest : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(JsonStringEscapeTest, EscapesAndReadsBack) {
  const EscapeCase& c = GetParam();
  std::string literal;
  appendJsonString(literal, c.text);
  EXPECT_EQ(literal, c.literal);

  // A JSON reader gets the text back unchanged.
  const std::string json = prettyJsonArray(std::vector<JsonStringObject>{{{c.text, c.text}}});
  std::string why;
  const auto rows = testing::parseJsonRows(json, &why);
  // Stops before rows is dereferenced when parsing failed, showing the reason and the JSON.
  ASSERT_TRUE(rows) << why << "\n" << json;
  ASSERT_EQ(rows->size(), 1u);
  EXPECT_EQ(rows->front(), (testing::JsonRow{{c.text, c.text}}));
}

// OtherControls gives its length of 3 because a string built from the bare literal would end at
// its leading zero byte.
INSTANTIATE_TEST_SUITE_P(
    Cases, JsonStringEscapeTest,
    ::testing::Values(EscapeCase{"Plain", "Kelvarine Virtual Mic", "\"Kelvarine Virtual Mic\""},
                      EscapeCase{"Empty", "", "\"\""},
                      EscapeCase{"Slash", "in/out/", "\"in\\/out\\/\""},
                      EscapeCase{"QuoteAndBackslash", "a\"b\\c", "\"a\\\"b\\\\c\""},
                      EscapeCase{"NamedControls", "\b\f\n\r\t", "\"\\b\\f\\n\\r\\t\""},
                      EscapeCase{"OtherControls", std::string("\x00\x01\x1f", 3),
                                 "\"\\u0000\\u0001\\u001f\""},
                      EscapeCase{"DeleteIsPlain", "\x7f", "\"\x7f\""},
                      EscapeCase{"Utf8IsPlain", "Mikro \xc3\xa9 \xf0\x9f\x8e\xa4",
                                 "\"Mikro \xc3\xa9 \xf0\x9f\x8e\xa4\""},
                      EscapeCase{"NoTrimming", "  spaced  ", "\"  spaced  \""}),
    [](const ::testing::TestParamInfo<EscapeCase>& param) { return param.param.name; });

}  // namespace
}  // namespace dortalune
