// How kelvarine-engine, run as its host runs it, reports what goes wrong: the
// limits of inbound frames, the one standard-error line of a fatal frame
// error with its message quoted, the "invalid-graph" messages as they reach
// the peer, and ending on its own while its input is still open.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "engine_session_support.h"
#include "testing/subprocess.h"

namespace kelvarine::engine_test {
namespace {

using kd::testing::ProcessResult;
using kd::testing::Subprocess;

const std::string kCommandStart = R"({"protocolVersion":1,"requestId":"r","generation":0,)";
const std::string kNodeKindChoices =
    "expected one of `physicalInput`, `applicationInput`, `systemAudioInput`, `fileInput`, "
    "`mixBus`, `monitorBus`, `effect`, `recorder`, `virtualEndpoint`, `physicalOutput`";

// A "stop" whose ignored member "x" pads its JSON text to exactly `size`
// bytes.
std::string padded_stop(std::size_t size) {
  const std::string head = kCommandStart + R"("type":"stop","x":")";
  const std::string tail = R"("})";
  return head + std::string(size - head.size() - tail.size(), 'x') + tail;
}

TEST(EngineInboundLimit, LargestFrameIsAnsweredAndOneByteMoreEndsTheEngineUnanswered) {
  ProcessResult r = run_engine(hello(kToken) + frame(padded_stop(1048576)));
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(responses(r.out),
            (std::vector<std::string>{response("h", 0, kReady), response("r", 0, R"("stopped")")}));

  // The "hello" shares its read with the header, so nothing is answered.
  r = run_engine(hello(kToken) + frame(padded_stop(1048577)));
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "Error: Custom { kind: InvalidData, error: TooLarge }\n");
  EXPECT_EQ(r.out, "");
}

TEST(EngineInboundLimit, HeaderOverTheLimitEndsTheEngineBeforeAnyOfItsJsonIsSent) {
  Subprocess engine(ENGINE_BIN, with_token(kToken));
  ASSERT_NO_FATAL_FAILURE(greet(engine));
  ASSERT_TRUE(engine.Write(std::string("\x00\x10\x00\x01", 4)));
  // Output ends while input is still open: the engine did not wait for the
  // frame's JSON.
  EXPECT_EQ(engine.ReadStdout(1), "");
  const ProcessResult r = engine.Finish();
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "Error: Custom { kind: InvalidData, error: TooLarge }\n");
}

TEST(EngineLifetime, ShutdownEndsTheEngineWhileItsInputIsStillOpen) {
  Subprocess engine(ENGINE_BIN, with_token(kToken));
  ASSERT_NO_FATAL_FAILURE(greet(engine));
  ASSERT_TRUE(engine.Write(simple("shutdown", "bye", 3)));
  const std::string stopped = frame(response("bye", 3, R"("stopped")"));
  EXPECT_EQ(engine.ReadStdout(stopped.size() + 1), stopped);
  const ProcessResult r = engine.Finish();
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "");
}

struct FatalLineCase {
  const char* name;
  std::string json;   // the frame that cannot be decoded
  std::string error;  // what the line shows after "InvalidData, error: "
};
void PrintTo(const FatalLineCase& c, std::ostream* os) {
  *os << c.name;
}

class EngineFatalLine : public ::testing::TestWithParam<FatalLineCase> {};

TEST_P(EngineFatalLine, QuotesTheReadingErrorAndCountsBytes) {
  const FatalLineCase& c = GetParam();
  const ProcessResult r = run_engine(frame(c.json));
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Error: Custom { kind: InvalidData, error: " + c.error + " }\n");
}

INSTANTIATE_TEST_SUITE_P(
    Frames, EngineFatalLine,
    ::testing::Values(
        FatalLineCase{"blank", " ",
                      R"(InvalidJson(Error("EOF while parsing a value", line: 1, column: 1)))"},
        FatalLineCase{"lineFeedOnly", "\n",
                      R"(InvalidJson(Error("EOF while parsing a value", line: 2, column: 0)))"},
        FatalLineCase{
            "bracesOnTwoLines", "{\n}",
            R"(InvalidJson(Error("missing field `protocolVersion`", line: 2, column: 1)))"},
        FatalLineCase{
            "quotesInTheMessage", R"("ab")",
            R"(InvalidJson(Error("invalid type: string \"ab\", expected struct Command", )"
            R"(line: 1, column: 4)))"},
        // The payload's description escapes U+001B and the backslash, and the
        // line quotes that description again.
        FatalLineCase{"escapesQuotedTwice",
                      kCommandStart + R"("type":"stop","payload":"\u001b\\"})",
                      R"(InvalidJson(Error("invalid type: string \"\\u{1b}\\\\\", )"
                      R"(expected unit variant CommandBody::Stop", line: 1, column: 87)))"},
        // A variant name stands raw in the message, so its line feed shows as
        // \n only in the quoted form.
        FatalLineCase{"lineFeedInAVariantName", kCommandStart + R"("type":"a`b\nc"})",
                      "InvalidJson(Error(\"unknown variant `a`b\\nc`, expected one of `hello`, "
                      "`configureGraph`, `start`, `stop`, `getSnapshot`, `shutdown`\", line: 1, "
                      "column: 68))"},
        // Columns count bytes: the requestId holds two two-byte and one
        // three-byte character.
        FatalLineCase{"columnsCountBytes",
                      "{\"protocolVersion\":1,\"requestId\":\"\xc3\xa9\xc3\xa9\xe2\x82\xac\","
                      "\"generation\":0,\"type\":\"stop\",}",
                      R"(InvalidJson(Error("trailing comma", line: 1, column: 73)))"},
        // The frame's text ends two bytes after the u of an escape: it ends
        // inside the escape, placed at its end; with a brace after it the
        // quote is refused as a hex digit.
        FatalLineCase{"escapeCutShortByTheEndOfTheText",
                      kCommandStart + R"("type":"stop","x":"\u12")",
                      R"(InvalidJson(Error("EOF while parsing a string", line: 1, column: 76)))"},
        FatalLineCase{"escapeWithANonHexByte", kCommandStart + R"("type":"stop","x":"\u12"})",
                      R"(InvalidJson(Error("invalid escape", line: 1, column: 76)))"},
        // A version other than 1 is judged only once the command has been
        // read completely.
        FatalLineCase{"otherVersionWithABadPayload",
                      R"({"protocolVersion":2,"requestId":"r","generation":0,"type":"stop",)"
                      R"("payload":1})",
                      R"(InvalidJson(Error("invalid type: integer `1`, expected unit variant )"
                      R"(CommandBody::Stop", line: 1, column: 78)))"}),
    CaseName);

TEST(EngineFatalLine, IsLostWithoutHarmWhenStandardErrorIsClosed) {
  const ProcessResult r = run_engine_redirected("2>&-", frame("{}"));
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
}

struct GraphFaultCase {
  const char* name;
  std::string graph;    // the "graph" member as the command's JSON text holds it
  std::string message;  // as the answer's JSON text holds it
};
void PrintTo(const GraphFaultCase& c, std::ostream* os) {
  *os << c.name;
}

class EngineGraphFault : public ::testing::TestWithParam<GraphFaultCase> {};

TEST_P(EngineGraphFault, MessageReachesThePeerEscapedAndTheEngineGoesOn) {
  const GraphFaultCase& c = GetParam();
  const ProcessResult r = run_engine(hello(kToken) + configure(c.graph, 5) +
                                     configure(R"({"schemaVersion":1,"nodes":[],"edges":[]})", 5));
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(responses(r.out), (std::vector<std::string>{response("h", 0, kReady),
                                                        response("g", 5, invalid_graph(c.message)),
                                                        response("g", 5, R"("graphApplied")")}));
}

INSTANTIATE_TEST_SUITE_P(
    Messages, EngineGraphFault,
    ::testing::Values(
        // Reading errors carry no position.
        GraphFaultCase{"readingErrorOfAString", R"(["a\u001b"])",
                       R"(invalid type: string \"a\\u{1b}\", expected u32)"},
        GraphFaultCase{"readingErrorOfAFloat", R"({"schemaVersion":2.5e-7,"nodes":[],"edges":[]})",
                       "invalid type: floating point `2.5e-7`, expected u32"},
        GraphFaultCase{"variantNameWithALineFeed",
                       R"({"schemaVersion":1,"nodes":[["a","mix`\nBus"]],"edges":[]})",
                       "unknown variant `mix`\\nBus`, " + kNodeKindChoices},
        // Validation errors carry the document's bytes unchanged.
        GraphFaultCase{"nodeIdWithControlBytesAndNonAscii",
                       "{\"schemaVersion\":1,\"nodes\":[{\"id\":\"a\\u0001\\n\\\"\xc3\xa9\","
                       "\"kind\":\"mixBus\"}],\"edges\":[]}",
                       "node ID is empty, too long, malformed, or duplicated: "
                       "a\\u0001\\n\\\"\xc3\xa9"},
        GraphFaultCase{"edgePortOutsideAscii",
                       "{\"schemaVersion\":1,\"nodes\":[[\"a\",\"mixBus\"],[\"b\",\"mixBus\"]],"
                       "\"edges\":[[[\"a\",\"\xc3\xa9\"],[\"b\",\"in\"]]]}",
                       "edge references an unavailable or malformed port: a.\xc3\xa9"},
        GraphFaultCase{"emptyNodeIdEndsInColonAndSpace",
                       R"({"schemaVersion":1,"nodes":[["","mixBus"]],"edges":[]})",
                       "node ID is empty, too long, malformed, or duplicated: "}),
    CaseName);

}  // namespace
}  // namespace kelvarine::engine_test
