// Reading one frame's JSON text into a command: the envelope's fields, their
// errors and positions, and the rules on the whole text.
#include "command_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>

namespace kelvarine::protocol {
namespace {

// A complete, valid command of 68 bytes. Rows that append to it count from there: in " x" the
// space is column 69 and the x column 70.
const std::string kStop = R"({"protocolVersion":1,"requestId":"r-1","generation":7,"type":"stop"})";

// One text that must be refused, with the whole message expected for it, position included.
struct EnvelopeCase {
  std::string text;
  std::string display;  // of the reading error
};

// Adds nothing to the base class; it gives the table and the test a shared name.
class EnvelopeErrors : public ::testing::TestWithParam<EnvelopeCase> {};

TEST_P(EnvelopeErrors, DisplayText) {
  json::BufferedTape tape;
  auto command = read_command(GetParam().text, tape);
  // error() may be read only on a failed result, so a text that is wrongly accepted has to end the
  // test here.
  ASSERT_FALSE(command.ok());
  // Compares the full text, so a right message at a wrong line or column fails too.
  EXPECT_EQ(command.error().display(), GetParam().display);
}

// The envelope with `version`, `id` and `generation` as written, then a stop.
std::string envelope(const std::string& version, const std::string& id = "\"r\"",
                     const std::string& generation = "0") {
  // The arguments go in as raw text, so they may be of the wrong type or not JSON at all, and a
  // string needs its own quotes. The version starts at column 20. With version 1 the id starts at
  // column 34, and with the default id as well the generation starts at column 51. So a generation
  // of -1 ends at column 52, where its error is reported.
  return "{\"protocolVersion\":" + version + ",\"requestId\":" + id +
         ",\"generation\":" + generation + ",\"type\":\"stop\"}";
}

INSTANTIATE_TEST_SUITE_P(
    Table, EnvelopeErrors,
    ::testing::Values(
        EnvelopeCase{"", "EOF while parsing a value at line 1 column 0"},
        EnvelopeCase{" ", "EOF while parsing a value at line 1 column 1"},
        EnvelopeCase{"\n", "EOF while parsing a value at line 2 column 0"},
        EnvelopeCase{"[]", "invalid type: sequence, expected struct Command at line 1 column 0"},
        EnvelopeCase{"  [1,", "invalid type: sequence, expected struct Command at line 1 column 2"},
        EnvelopeCase{"null", "invalid type: null, expected struct Command at line 1 column 4"},
        EnvelopeCase{"\"x\"",
                     "invalid type: string \"x\", expected struct Command at line 1 column 3"},
        EnvelopeCase{"5", "invalid type: integer `5`, expected struct Command at line 1 column 1"},
        EnvelopeCase{"nul", "EOF while parsing a value at line 1 column 3"},
        EnvelopeCase{"x", "expected value at line 1 column 1"},
        EnvelopeCase{"{", "EOF while parsing an object at line 1 column 1"},
        EnvelopeCase{"{}", "missing field `protocolVersion` at line 1 column 2"},
        EnvelopeCase{"{\n}", "missing field `protocolVersion` at line 2 column 1"},
        EnvelopeCase{R"({"protocolVersion":1,"protocolVersion":1})",
                     "duplicate field `protocolVersion` at line 1 column 38"},
        EnvelopeCase{R"({"protocolVersion":1,"protocolVersion"  )",
                     "duplicate field `protocolVersion` at line 1 column 40"},
        EnvelopeCase{R"({"protocolVersion":1,"protocolVers\u0069on":[)",
                     "duplicate field `protocolVersion` at line 1 column 43"},
        EnvelopeCase{R"({"requestId":"a","requestId":5})",
                     "duplicate field `requestId` at line 1 column 28"},
        EnvelopeCase{R"({"generation":1,"generation")",
                     "duplicate field `generation` at line 1 column 28"},
        EnvelopeCase{R"({"protocolVersion":1})", "missing field `requestId` at line 1 column 21"},
        EnvelopeCase{R"({"protocolVersion":1,"requestId":""})",
                     "missing field `generation` at line 1 column 36"},
        EnvelopeCase{R"({"generation":1,"requestId":""})",
                     "missing field `protocolVersion` at line 1 column 31"},
        EnvelopeCase{R"({"protocolVersion":1,"requestId":"r-1","generation":7})",
                     "missing field `type` at line 1 column 54"},
        EnvelopeCase{R"({"protocolVersion":1,"requestId":"r-1","generation":7,"type":"stop",})",
                     "trailing comma at line 1 column 69"},
        EnvelopeCase{kStop + " x", "trailing characters at line 1 column 70"},
        EnvelopeCase{kStop + "\x0c", "trailing characters at line 1 column 69"},
        EnvelopeCase{R"({} x)", "missing field `protocolVersion` at line 1 column 2"},
        EnvelopeCase{envelope("1.0"),
                     "invalid type: floating point `1.0`, expected u32 at line 1 column 22"},
        EnvelopeCase{envelope("\"1\""),
                     "invalid type: string \"1\", expected u32 at line 1 column 22"},
        EnvelopeCase{envelope("-1"),
                     "invalid value: integer `-1`, expected u32 at line 1 column 21"},
        EnvelopeCase{envelope("4294967296"),
                     "invalid value: integer `4294967296`, expected u32 at line 1 column 29"},
        EnvelopeCase{envelope("-9223372036854775808"),
                     "invalid value: integer `-9223372036854775808`, expected u32 at line 1 "
                     "column 39"},
        EnvelopeCase{envelope("18446744073709551616"),
                     "invalid type: floating point `1.8446744073709552e+19`, expected u32 at "
                     "line 1 column 39"},
        EnvelopeCase{envelope("-0"),
                     "invalid type: floating point `-0.0`, expected u32 at line 1 column 21"},
        EnvelopeCase{envelope("1e0"),
                     "invalid type: floating point `1.0`, expected u32 at line 1 column 22"},
        EnvelopeCase{envelope("true"),
                     "invalid type: boolean `true`, expected u32 at line 1 column 23"},
        EnvelopeCase{envelope("null"), "invalid type: null, expected u32 at line 1 column 23"},
        EnvelopeCase{envelope("[1]"), "invalid type: sequence, expected u32 at line 1 column 19"},
        EnvelopeCase{envelope(" {\"a\":1}"), "invalid type: map, expected u32 at line 1 column 20"},
        EnvelopeCase{envelope("01"), "invalid number at line 1 column 21"},
        EnvelopeCase{R"({"protocolVersion":)", "EOF while parsing a value at line 1 column 19"},
        EnvelopeCase{envelope("1", "5"),
                     "invalid type: integer `5`, expected a string at line 1 column 34"},
        EnvelopeCase{envelope("1", "null"),
                     "invalid type: null, expected a string at line 1 column 37"},
        EnvelopeCase{envelope("1", "[\"r\"]"),
                     "invalid type: sequence, expected a string at line 1 column 33"},
        EnvelopeCase{envelope("1", "\"r\"", "-1"),
                     "invalid value: integer `-1`, expected u64 at line 1 column 52"},
        EnvelopeCase{envelope("1", "\"r\"", "0.5"),
                     "invalid type: floating point `0.5`, expected u64 at line 1 column 53"},
        EnvelopeCase{envelope("1", "\"r\"", "\"7\""),
                     "invalid type: string \"7\", expected u64 at line 1 column 53"},
        EnvelopeCase{R"({"protocolVersion":1 "requestId":"r"})",
                     "expected `,` or `}` at line 1 column 22"},
        EnvelopeCase{R"({"protocolVersion" 1})", "expected `:` at line 1 column 20"},
        EnvelopeCase{R"({protocolVersion:1})", "key must be a string at line 1 column 2"},
        EnvelopeCase{R"({"x":[1,],"protocolVersion":1})", "trailing comma at line 1 column 9"},
        EnvelopeCase{R"({"x":tru})", "expected ident at line 1 column 9"},
        EnvelopeCase{
            R"({"protocolVersion":1,"requestId":"x","generation":18446744073709551616,"type":"stop"})",
            "invalid type: floating point `1.8446744073709552e+19`, expected u64 at line 1 column "
            "70"},
        EnvelopeCase{R"({"protocolVersion":1,"requestId":"x","generation":1e2,"type":"stop"})",
                     "invalid type: floating point `100.0`, expected u64 at line 1 column 53"},
        EnvelopeCase{"{\"protocolVersion\":1,\"requestId\":\"\xff\",\"generation\":1,\"type\":\"stop\"}",
                     "invalid unicode code point at line 1 column 36"},
        EnvelopeCase{"{\"protocolVersion\":1,\"requestId\":\"\x01\",\"generation\":1,\"type\":\"stop\"}",
                     "control character (\\u0000-\\u001F) found while parsing a string at line 1 "
                     "column 35"},
        EnvelopeCase{R"({"protocolVersion":1,"requestId":"x","generation":,"type":"stop"})",
                     "expected value at line 1 column 51"},
        EnvelopeCase{R"({"protocolVersion":1,"requestId":"x","generation":1,"type":"stop")",
                     "EOF while parsing an object at line 1 column 65"},
        EnvelopeCase{R"({"protocolVersion":1,"requestId":"x","generation":1,"type":"stop"}})",
                     "trailing characters at line 1 column 67"}));

// Space, tab, carriage return and newline may stand on both sides of the object. Other bytes may
// not: the table above refuses a form feed after the same command.
TEST(Envelope, ReadsFieldsAndBodyWithWhitespaceAround) {
  json::BufferedTape tape;
  // The joined text is a temporary that is gone after this statement, while the checks below still
  // use the command.
  auto command = read_command(" \t\r\n" + kStop + " \t\r\n", tape);
  ASSERT_TRUE(command.ok()) << command.error().display();
  EXPECT_EQ(command->protocolVersion, 1u);
  EXPECT_EQ(command->requestId, "r-1");
  EXPECT_EQ(command->generation, 7u);
  // Checks only which kind of body is held, as a stop carries no data to compare.
  EXPECT_TRUE(std::holds_alternative<CommandBody::Stop>(command->body.value()));
}

// Both numbers are the largest their types hold, 32 bits for the version and 64 for the
// generation. The reader accepts any version in range, so a successful read does not mean that the
// version is supported. The first key is written with an escape and must still be recognised.
TEST(Envelope, FieldLimitsAndEscapedKeys) {
  json::BufferedTape tape;
  auto command = read_command(
      R"({"protocolVers\u0069on":4294967295,"requestId":"\u00e9t\u00e9","generation":18446744073709551615,"type":"stop"})",
      tape);
  ASSERT_TRUE(command.ok()) << command.error().display();
  EXPECT_EQ(command->protocolVersion, 4294967295u);
  EXPECT_EQ(command->requestId, "\xc3\xa9t\xc3\xa9");
  EXPECT_EQ(command->generation, 18446744073709551615ull);
}

// Repeats are refused only for the fields the reader knows. Here x appears three times with
// different kinds of value, and "Type" differs from "type" by case, so both are skipped.
TEST(Envelope, OtherMembersMayRepeatButMustBeWellFormed) {
  json::BufferedTape tape;
  auto ok = read_command(
      R"({"x":1,"protocolVersion":1,"x":[{"y":null}],"requestId":"r","Type":5,"generation":0,"type":"stop","x":"z"})",
      tape);
  EXPECT_TRUE(ok.ok()) << ok.error().display();
  // A skipped value still has to be valid JSON, even after all needed fields have been read. This
  // read also gets the tape that the first one has already used.
  auto bad = read_command(
      R"({"protocolVersion":1,"requestId":"r","generation":0,"type":"stop","x":"\q"})", tape);
  ASSERT_FALSE(bad.ok());
  // The string's opening quote is column 71 and the backslash 72, so the error lies on the q.
  EXPECT_EQ(bad.error().display(), "invalid escape at line 1 column 73");
}

// The envelope's own object is the first level. With 126 arrays the depth is 127 and the text is
// read; one more array makes 128 and is refused.
TEST(Envelope, NestingCountsTheEnvelope) {
  auto nested = [](int arrays) {
    // Takes 70 bytes up to and including the colon after x, so the first bracket is column 71.
    // Each opening bracket has its closing one, which leaves depth as the only fault.
    return R"({"protocolVersion":1,"requestId":"r","generation":0,"type":"stop","x":)" +
           std::string(static_cast<std::size_t>(arrays), '[') +
           std::string(static_cast<std::size_t>(arrays), ']') + "}";
  };
  json::BufferedTape tape;
  EXPECT_TRUE(read_command(nested(126), tape).ok());
  auto deep = read_command(nested(127), tape);
  ASSERT_FALSE(deep.ok());
  EXPECT_EQ(deep.error().message(), "recursion limit exceeded");
  // Column 197 is the 127th opening bracket: the reader stops on entering the level that is too
  // deep, before it meets any closing bracket.
  EXPECT_EQ(deep.error().column(), 70u + 127u);
}

// Short commands as clients write them, without whitespace: every field
// read, whatever the form of its text.
TEST(Envelope, ReadsShortCommands) {
  // Pairs the text with the complete command it must give, so a single comparison covers all the
  // fields.
  struct Case {
    std::string text;
    Command command;
  };
  // Each command lists version, id, generation and body in that order. The rows take in an empty
  // id, a version of 0, and an id with a raw 0x7F and non-ASCII bytes, which must come through
  // unchanged. 9999999999999999999 is above the signed 64-bit maximum but fits unsigned, so it
  // must not turn negative or into floating point. The \n in a raw string is a JSON escape, while
  // the one in the expected id is a real newline.
  const Case cases[] = {
      {R"({"protocolVersion":1,"requestId":"","generation":0,"type":"getSnapshot"})",
       {1, "", 0, CommandBody::GetSnapshot{}}},
      {R"({"protocolVersion":0,"requestId":"a b~","generation":9,"type":"shutdown"})",
       {0, "a b~", 9, CommandBody::Shutdown{}}},
      {R"({"protocolVersion":1,"requestId":"x","generation":9999999999999999999,"type":"stop"})",
       {1, "x", 9999999999999999999ull, CommandBody::Stop{}}},
      {R"({"protocolVersion":1,"requestId":"\n","generation":1,"type":"stop","payload":null})",
       {1, "\n", 1, CommandBody::Stop{}}},
      {"{\"protocolVersion\":1,\"requestId\":\"caf\xc3\xa9\x7f\",\"generation\":1,\"type\":\"stop\"}",
       {1, "caf\xc3\xa9\x7f", 1, CommandBody::Stop{}}},
  };
  for (const Case& c : cases) {
    // A new tape for each row, so no row depends on the one before it.
    json::BufferedTape tape;
    auto command = read_command(c.text, tape);
    // The text is printed as well, since a row has no name to tell it by.
    ASSERT_TRUE(command.ok()) << c.text << ": " << command.error().display();
    EXPECT_EQ(*command, c.command) << c.text;
  }
}

}  // namespace
}  // namespace kelvarine::protocol
