// Reading a command's body from its "type" and "payload" members, in either
// order, with every message of the body readers.
#include <gtest/gtest.h>

#include <string>

#include "command.h"
#include "command_reader.h"

namespace kelvarine {
namespace {

// Left without its closing brace so that read_body can add members. These fields are valid, so an
// error in a test comes from the body's members. The text is 51 bytes long, which helps when
// working out a column by hand.
const std::string kEnvelope = R"({"protocolVersion":1,"requestId":"r","generation":0)";

// Reads a command whose body members are `members` (written after the
// envelope's, without the leading comma).
Result<Command, json::Error> read_body(const std::string& members, std::string* text = nullptr) {
  // The comma is added only when there are members. An empty string gives just the envelope and
  // its brace, a well-formed object that lacks a type, so the reader reports the missing field and
  // not a syntax error.
  const std::string frame = kEnvelope + (members.empty() ? "" : "," + members) + "}";
  // Copied out for the error tests, which work out the expected column from the length of the
  // frame.
  if (text) *text = frame;
  // The tape and the frame both end with this call, while the tests go on using the command it
  // returns.
  json::BufferedTape tape;
  return protocol::read_command(frame, tape);
}

struct BodyCase {
  std::string members;
  CommandBody body;
};

// Holds no state of its own; it only ties the rows of the table to the test below, which runs once
// for each row.
class Bodies : public ::testing::TestWithParam<BodyCase> {};

TEST_P(Bodies, Read) {
  auto command = read_body(GetParam().members);
  // Stops here on a failed read, since the next line would reach into a command that is not there;
  // the reader's message is printed to show why.
  ASSERT_TRUE(command.ok()) << command.error().display();
  EXPECT_EQ(command->body, GetParam().body);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Bodies,
    ::testing::Values(
        BodyCase{R"("type":"stop")", CommandBody::Stop{}},
        BodyCase{R"("type":"stop","payload":null)", CommandBody::Stop{}},
        BodyCase{R"("payload":null,"type":"stop")", CommandBody::Stop{}},
        BodyCase{R"("type":"getSnapshot")", CommandBody::GetSnapshot{}},
        BodyCase{R"("type":"shutdown","payload":null)", CommandBody::Shutdown{}},
        BodyCase{R"("type":{"getSnapshot":null})", CommandBody::GetSnapshot{}},
        BodyCase{R"("type":{"getSnapshot":{}})", CommandBody::GetSnapshot{}},
        BodyCase{R"("type":"\u0073top")", CommandBody::Stop{}},
        BodyCase{R"("type":"hello","payload":{"token":""})", CommandBody::Hello{""}},
        BodyCase{R"("payload":{"Token":1,"token":"t\u00e9","extra":[1,{}]},"x":1,"type":"hello")",
                 CommandBody::Hello{"t\xc3\xa9"}},
        BodyCase{R"("type":"configureGraph","payload":{"graph":null})",
                 CommandBody::ConfigureGraph{json::JsonValue()}},
        BodyCase{R"("type":"start","payload":{"mode":"shadow"})",
                 CommandBody::Start{EngineMode::kShadow}},
        BodyCase{R"("type":"start","payload":{"mode":{"shadow":null}})",
                 CommandBody::Start{EngineMode::kShadow}},
        BodyCase{R"("payload":{"mode":"web"},"type":{"start":{}})",
                 CommandBody::Start{EngineMode::kWeb}},
        BodyCase{R"("type":"start","payload":{"mode":"native"})",
                 CommandBody::Start{EngineMode::kNative}},
        BodyCase{R"("Type":"bogus","type":"stop","payloads":1)", CommandBody::Stop{}}));

struct BodyErrorCase {
  std::string members;
  std::string message;
};

class BodyErrors : public ::testing::TestWithParam<BodyErrorCase> {};

TEST_P(BodyErrors, MessageAtTheClosingBrace) {
  std::string text;
  auto command = read_body(GetParam().members, &text);
  ASSERT_FALSE(command.ok());
  EXPECT_EQ(command.error().display(),
            GetParam().message + " at line 1 column " + std::to_string(text.size()));
}

// The list follows a fixed order that is part of the message, so adding or moving a command type
// changes every row that uses it.
const std::string kTypes =
    ", expected one of `hello`, `configureGraph`, `start`, `stop`, `getSnapshot`, `shutdown`";
const std::string kModes = ", expected one of `web`, `shadow`, `native`";

// Where a row has two faults, it fixes which one wins. After a known type the payload is checked
// as it arrives, so payload 1 then null for stop reports the integer. With the type last, the
// payloads 1 and 2 report the duplicate instead. A repeated type wins over its unknown second
// value, and an unknown type wins over a payload of the wrong kind. Inside a payload, a token of
// the wrong type is reported before its repeat. Two equal keys in a type object still count as
// two.
INSTANTIATE_TEST_SUITE_P(
    Table, BodyErrors,
    ::testing::Values(
        BodyErrorCase{"", "missing field `type`"},
        BodyErrorCase{R"("payload":null)", "missing field `type`"},
        BodyErrorCase{R"("type":"stop","payload":{})",
                      "invalid type: map, expected unit variant CommandBody::Stop"},
        BodyErrorCase{R"("type":"shutdown","payload":false)",
                      "invalid type: boolean `false`, expected unit variant CommandBody::Shutdown"},
        BodyErrorCase{R"("type":"getSnapshot","payload":[])",
                      "invalid type: sequence, expected unit variant CommandBody::GetSnapshot"},
        BodyErrorCase{R"("type":{"getSnapshot":0})", "invalid type: integer `0`, expected unit"},
        BodyErrorCase{R"("type":{"nope":0})", "unknown variant `nope`" + kTypes},
        BodyErrorCase{R"("type":{})", "invalid value: map, expected map with a single key"},
        BodyErrorCase{R"("type":{"stop":null,"start":null})",
                      "invalid value: map, expected map with a single key"},
        BodyErrorCase{R"("type":{"stop":null,"stop":null})",
                      "invalid value: map, expected map with a single key"},
        BodyErrorCase{R"("type":3)", "invalid type: integer `3`, expected string or map"},
        BodyErrorCase{R"("type":null)", "invalid type: null, expected string or map"},
        BodyErrorCase{R"("type":["stop"])", "invalid type: sequence, expected string or map"},
        BodyErrorCase{R"("type":"Stop")", "unknown variant `Stop`" + kTypes},
        BodyErrorCase{R"("type":"a`b\n")", "unknown variant `a`b\n`" + kTypes},
        BodyErrorCase{R"("type":"hello")", "missing field `payload`"},
        BodyErrorCase{R"("type":"configureGraph")", "missing field `payload`"},
        BodyErrorCase{R"("type":"start")", "missing field `payload`"},
        BodyErrorCase{R"("type":"hello","payload":{})", "missing field `token`"},
        BodyErrorCase{R"("type":"configureGraph","payload":{"Graph":1})", "missing field `graph`"},
        BodyErrorCase{R"("type":"start","payload":{})", "missing field `mode`"},
        BodyErrorCase{R"("type":"hello","payload":{"token":true})",
                      "invalid type: boolean `true`, expected a string"},
        BodyErrorCase{R"("type":"hello","payload":{"token":"a","token":"a"})",
                      "duplicate field `token`"},
        BodyErrorCase{R"("type":"hello","payload":{"token":true,"token":"a"})",
                      "invalid type: boolean `true`, expected a string"},
        BodyErrorCase{R"("type":"configureGraph","payload":{"graph":1,"graph":2})",
                      "duplicate field `graph`"},
        BodyErrorCase{R"("type":"start","payload":{"mode":"shadow","mode":"shadow"})",
                      "duplicate field `mode`"},
        BodyErrorCase{R"("type":"hello","payload":null)",
                      "invalid type: null, expected struct variant CommandBody::Hello"},
        BodyErrorCase{R"("type":"hello","payload":["t"])",
                      "invalid type: sequence, expected struct variant CommandBody::Hello"},
        BodyErrorCase{R"("type":"hello","payload":"t\"")",
                      "invalid type: string \"t\\\"\", expected struct variant CommandBody::Hello"},
        BodyErrorCase{R"("type":"configureGraph","payload":1.5)",
                      "invalid type: floating point `1.5`, expected struct variant "
                      "CommandBody::ConfigureGraph"},
        BodyErrorCase{R"("type":"start","payload":-2)",
                      "invalid type: integer `-2`, expected struct variant CommandBody::Start"},
        BodyErrorCase{R"("type":"bogus","payload":[])", "unknown variant `bogus`" + kTypes},
        BodyErrorCase{R"("payload":[],"type":"hello")",
                      "invalid type: sequence, expected struct variant CommandBody::Hello"},
        BodyErrorCase{R"("payload":[],"type":"bogus")", "unknown variant `bogus`" + kTypes},
        BodyErrorCase{R"("type":"stop","payload":null,"payload":null)",
                      "duplicate field `payload`"},
        BodyErrorCase{R"("type":"start","type":"start")", "duplicate field `type`"},
        BodyErrorCase{R"("payload":1,"payload":2,"type":"stop")", "duplicate field `payload`"},
        BodyErrorCase{R"("payload":null,"type":"stop","type":"stop")", "duplicate field `type`"},
        BodyErrorCase{R"("type":"stop","payload":null,"type":"x")", "duplicate field `type`"},
        BodyErrorCase{R"("type":"stop","payload":1,"payload":null)",
                      "invalid type: integer `1`, expected unit variant CommandBody::Stop"},
        BodyErrorCase{R"("type":"start","payload":{"mode":1})",
                      "invalid type: integer `1`, expected string or map"},
        BodyErrorCase{R"("type":"start","payload":{"mode":"Shadow"})",
                      "unknown variant `Shadow`" + kModes},
        BodyErrorCase{R"("type":"start","payload":{"mode":{"shadow":1}})",
                      "invalid type: integer `1`, expected unit"},
        BodyErrorCase{R"("type":"start","payload":{"mode":{}})",
                      "invalid value: map, expected map with a single key"}));

// Unlike the payload's own fields, a graph may repeat a key: the last value stays, and the members
// come out sorted by key and not in the order of the text.
TEST(ConfigureGraph, GraphKeepsLaterRepeatsInKeyOrder) {
  auto command = read_body(
      R"("type":"configureGraph","payload":{"graph":{"nodes":[1],"edges":[],"nodes":[2,3.5]}})");
  ASSERT_TRUE(command.ok()) << command.error().display();
  // A reference into the command, which therefore has to stay alive for the rest of the test.
  const auto& graph = std::get<CommandBody::ConfigureGraph>(command->body.value()).graph;
  ASSERT_TRUE(graph.is_object());
  // The text has nodes first, so meeting edges here shows the sorting.
  auto it = graph.as_object().begin();
  EXPECT_EQ(it->key, "edges");
  ++it;
  EXPECT_EQ(it->key, "nodes");
  // Two elements mean that [2,3.5] replaced [1]. The check stops the test on a shorter array,
  // because the next line reads index 1.
  ASSERT_EQ(it->value.as_array().size(), 2u);
  // 3.5 has an exact binary form, so comparing for equality is sound.
  EXPECT_EQ(it->value.as_array()[1].as_float(), 3.5);
}

}  // namespace
}  // namespace kelvarine
