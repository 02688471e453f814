// The kelvarine-engine program as its host meets it: frames written to its
// standard input, response frames read from its standard output, the one
// standard-error line and the exit status.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "engine_session_support.h"
#include "testing/subprocess.h"

namespace kelvarine::engine_test {
namespace {

using kd::testing::ProcessResult;
using kd::testing::Subprocess;

// These fault texts start with the value of "type" and go on with the "payload" member. They leave
// out the closing brace of the whole answer, as the short form "stopped" does.
const std::string kHelloRequired =
    R"("fault","payload":{"code":"hello-required",)"
    R"("message":"Authenticate before sending engine commands.","recoverable":true})";
// The false "recoverable" is a statement to the peer; it does not end the session. The wrong-token
// case below still gets answers to the commands that follow.
const std::string kAuthFailed =
    R"("fault","payload":{"code":"authentication-failed",)"
    R"("message":"The private engine token was rejected.","recoverable":false})";
const std::string kModeUnavailable =
    R"("fault","payload":{"code":"mode-unavailable","message":)"
    R"("This build has not passed native capture and output hardware gates.","recoverable":true})";
// Sent when a readable graph does not come with a generation above the last one applied. The count
// starts at 0, so a first graph with generation 0 is already stale.
const std::string kStale =
    R"("fault","payload":{"code":"stale-generation",)"
    R"("message":"The graph generation must increase monotonically.","recoverable":true})";
// The generation here is that of the graph in force, which can differ from the one echoed in the
// answer's envelope: a "getSnapshot" sent with 99 before any graph gets an envelope of 99 and a
// graphGeneration of 0. The mode is null unless shadow is set.
std::string snapshot(bool running, bool shadow, std::uint64_t generation) {
  return std::string(R"("snapshot","payload":{"running":)") + (running ? "true" : "false") +
         R"(,"mode":)" + (shadow ? R"("shadow")" : "null") + R"(,"graphGeneration":)" +
         std::to_string(generation) + "}";
}

const std::string kEmptyGraph = R"({"schemaVersion":1,"nodes":[],"edges":[]})";
// A valid chain from "mic" through "bus" to "out", used where a graph with real nodes and edges
// has to be accepted.
const std::string kSmallGraph =
    R"({"schemaVersion":1,"nodes":[{"id":"mic","kind":"physicalInput"},)"
    R"({"id":"bus","kind":"mixBus"},{"id":"out","kind":"virtualEndpoint","endpointId":"vm"}],)"
    R"("edges":[{"from":{"nodeId":"mic","port":"out"},"to":{"nodeId":"bus","port":"in"}},)"
    R"({"from":{"nodeId":"bus","port":"out"},"to":{"nodeId":"out","port":"in"}}]})";

// The count is in copies of the text, not in bytes: sixteen copies of a two-byte character give 32
// bytes.
std::string repeated(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// --- start-up -------------------------------------------------------------

struct TokenCase {
  const char* name;
  // No value and an empty string are different cases: the first is reported as a missing token,
  // the second as an invalid one.
  std::optional<std::string> token;
  bool starts;
  // The text stands between the quotes of the error line, and is empty for a token that is
  // accepted.
  const char* error;  // the standard-error text inside Custom { ... } when it does not
};
// GoogleTest finds this overload by argument-dependent lookup and prints the case's name in its
// messages, where it would otherwise dump the bytes of the struct.
void PrintTo(const TokenCase& c, std::ostream* os) {
  *os << c.name;
}

class EngineToken : public ::testing::TestWithParam<TokenCase> {};

TEST_P(EngineToken, StartsOnlyWithThirtyTwoToTwoHundredFiftySixBytesOfUtf8) {
  const TokenCase& c = GetParam();
  // Without a token there is nothing to greet with, so kToken fills in. The input is then a proper
  // "hello" in that case too, and the refusal must come from the missing token.
  const std::string input = c.token ? hello(*c.token) : hello(kToken);
  const ProcessResult r = run_engine(input, c.token);
  if (c.starts) {
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(responses(r.out), std::vector<std::string>{response("h", 0, kReady)});
  } else {
    EXPECT_EQ(r.exit_code, 1);
    // The "hello" waiting on standard input gets no answer when the token is refused.
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, std::string("Error: Custom { kind: PermissionDenied, error: \"") + c.error +
                         "\" }\n");
  }
}

// Both limits are inclusive and count bytes: 32 and 256 pass, 31 and 257 fail. The two texts that
// are not UTF-8 have 41 and 43 bytes, well inside the limits, yet are reported as missing, just as
// an unset token is. The bytes ED A0 80 would encode a surrogate, which UTF-8 does not allow.
INSTANTIATE_TEST_SUITE_P(
    Lengths, EngineToken,
    ::testing::Values(
        TokenCase{"unset", std::nullopt, false, "missing private engine token"},
        TokenCase{"empty", std::string(), false, "invalid private engine token"},
        TokenCase{"bytes31", std::string(31, 'a'), false, "invalid private engine token"},
        TokenCase{"bytes32", std::string(32, 'a'), true, ""},
        TokenCase{"bytes256", std::string(256, 'z'), true, ""},
        TokenCase{"bytes257", std::string(257, 'z'), false, "invalid private engine token"},
        // Sixteen two-byte characters are 32 bytes; fifteen and one more are 31.
        TokenCase{"twoByteChars32", repeated("\xc3\xa9", 16), true, ""},
        TokenCase{"twoByteChars31", std::string("x").append(repeated("\xc3\xa9", 15)), false,
                  "invalid private engine token"},
        TokenCase{"notUtf8", std::string(40, 'a') + "\xff", false, "missing private engine token"},
        TokenCase{"surrogateBytes", std::string(40, 'a') + "\xed\xa0\x80", false,
                  "missing private engine token"}),
    CaseName);

TEST(EngineStartUp, EmptyInputEndsAtOnceWithNothingWritten) {
  const ProcessResult r = run_engine("");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
}

TEST(EngineStartUp, InputEndingInsideAFrameEndsCleanlyAfterAnsweringWhatCameBefore) {
  const std::string partial = simple("getSnapshot");
  // The cuts fall inside the length prefix, right after it with no JSON, and one byte before the
  // end. Each leaves an incomplete frame, which is dropped without an error once the input ends.
  for (std::size_t cut : {std::size_t{1}, std::size_t{4}, partial.size() - 1}) {
    const ProcessResult r = run_engine(hello(kToken) + partial.substr(0, cut));
    EXPECT_EQ(r.exit_code, 0) << "cut at " << cut;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(responses(r.out), std::vector<std::string>{response("h", 0, kReady)});
  }
}

// --- command handling -----------------------------------------------------

struct SessionCase {
  const char* name;
  // Each entry is a complete frame with its length prefix, since the test simply joins them into
  // one input.
  std::vector<std::string> frames;
  // The expected JSON texts without their prefixes, one for each command that is answered.
  // Commands after a "shutdown" have no entry.
  std::vector<std::string> answers;
};
void PrintTo(const SessionCase& c, std::ostream* os) {
  *os << c.name;
}

class EngineSession : public ::testing::TestWithParam<SessionCase> {};

TEST_P(EngineSession, AnswersEveryCommandInOrder) {
  const SessionCase& c = GetParam();
  std::string input;
  for (const auto& f : c.frames) input += f;
  const ProcessResult r = run_engine(input);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "");
  // Comparing the whole list checks order and number together, so a missing, extra or swapped
  // answer fails the case.
  EXPECT_EQ(responses(r.out), c.answers);
}

// One byte short, one byte long, empty, and the right length with other content. A comparison that
// stopped at the end of the shorter text would accept the first three.
const std::string kWrongTokens[] = {kToken.substr(0, kToken.size() - 1), kToken + "x", "",
                                    std::string(kToken.size(), 'e')};

// Answers echo the command's own generation, even on a refusal. Before a good "hello" even
// "shutdown" is refused and reading goes on. In the graph case the unreadable graph sent with 9
// does not raise the generation, so 7 is still accepted after 1. "bad-stale" is both unreadable
// and stale and gets "invalid-graph", so the graph is read before its generation is compared. The
// value 18446744073709551615 is the largest of 64 bits; once it is applied, no later graph can be
// newer.
INSTANTIATE_TEST_SUITE_P(
    Commands, EngineSession,
    ::testing::Values(
        SessionCase{
            "everyCommandBeforeHelloIsRefusedAndReadingGoesOn",
            {simple("getSnapshot", "a", 99), simple("stop", "b", 1), start("shadow", "c"),
             configure("null", 5, "d"), simple("shutdown", "e", 7), simple("getSnapshot", "f", 3)},
            {response("a", 99, kHelloRequired), response("b", 1, kHelloRequired),
             response("c", 0, kHelloRequired), response("d", 5, kHelloRequired),
             response("e", 7, kHelloRequired), response("f", 3, kHelloRequired)}},
        SessionCase{
            "wrongTokensAreRejectedUnrecoverably",
            {hello(kWrongTokens[0], "p", 99), hello(kWrongTokens[1], "q"),
             hello(kWrongTokens[2], "r"), hello(kWrongTokens[3], "s"), simple("getSnapshot", "t")},
            {response("p", 99, kAuthFailed), response("q", 0, kAuthFailed),
             response("r", 0, kAuthFailed), response("s", 0, kAuthFailed),
             response("t", 0, kHelloRequired)}},
        SessionCase{"failedHelloAfterAGoodOneKeepsTheSessionAuthenticated",
                    {hello(kToken), hello("nope", "x", 4), simple("getSnapshot", "y", 5),
                     hello(kToken, "z", 6)},
                    {response("h", 0, kReady), response("x", 4, kAuthFailed),
                     response("y", 5, snapshot(false, false, 0)), response("z", 6, kReady)}},
        SessionCase{
            "startStopAndSnapshotsFollowTheState",
            {hello(kToken), simple("getSnapshot", "s0", 99), simple("stop", "st0", 12),
             simple("getSnapshot", "s1"), start("shadow", "go"), start("shadow", "again"),
             start("web", "web"), start("native", "native"), simple("getSnapshot", "s2"),
             simple("stop", "st1"), simple("getSnapshot", "s3"), start("web", "web2"),
             simple("getSnapshot", "s4")},
            {response("h", 0, kReady), response("s0", 99, snapshot(false, false, 0)),
             response("st0", 12, R"("stopped")"), response("s1", 0, snapshot(false, false, 0)),
             response("go", 0, snapshot(true, true, 0)),
             response("again", 0, snapshot(true, true, 0)), response("web", 0, kModeUnavailable),
             response("native", 0, kModeUnavailable), response("s2", 0, snapshot(true, true, 0)),
             response("st1", 0, R"("stopped")"), response("s3", 0, snapshot(false, false, 0)),
             response("web2", 0, kModeUnavailable), response("s4", 0, snapshot(false, false, 0))}},
        SessionCase{
            "graphsNeedARisingGenerationAndSurviveStopAndStart",
            {hello(kToken), configure(kSmallGraph, 0, "g0"), configure(kSmallGraph, 1, "g1"),
             configure(kSmallGraph, 1, "g1again"), configure("{}", 9, "bad"),
             configure(R"("graph")", 0, "bad-stale"), configure(kEmptyGraph, 7, "gap"),
             simple("stop", "st"), start("shadow", "go"), simple("getSnapshot", "s", 3),
             configure(kSmallGraph, 18446744073709551615u, "max"),
             configure(kEmptyGraph, 18446744073709551615u, "after-max")},
            {response("h", 0, kReady), response("g0", 0, kStale),
             response("g1", 1, R"("graphApplied")"), response("g1again", 1, kStale),
             response("bad", 9, invalid_graph("missing field `schemaVersion`")),
             response("bad-stale", 0,
                      invalid_graph(R"(invalid type: string \"graph\", expected struct Graph)")),
             response("gap", 7, R"("graphApplied")"), response("st", 0, R"("stopped")"),
             response("go", 0, snapshot(true, true, 7)), response("s", 3, snapshot(true, true, 7)),
             response("max", 18446744073709551615u, R"("graphApplied")"),
             response("after-max", 18446744073709551615u, kStale)}},
        SessionCase{
            "shutdownAnswersStoppedAndDropsTheRest",
            {hello(kToken), start("shadow"), simple("shutdown", "bye", 42), simple("getSnapshot")},
            {response("h", 0, kReady), response("c", 0, snapshot(true, true, 0)),
             response("bye", 42, R"("stopped")")}}),
    CaseName);

struct RequestIdCase {
  const char* name;
  std::string sent;  // as written inside the JSON string of the command
  // The form inside the answer's JSON string, so it keeps the escapes that the engine writes
  // itself.
  std::string echoed;
};
void PrintTo(const RequestIdCase& c, std::ostream* os) {
  *os << c.name;
}

class RequestIdEcho : public ::testing::TestWithParam<RequestIdCase> {};

TEST_P(RequestIdEcho, IsWrittenAgainFromItsDecodedText) {
  const RequestIdCase& c = GetParam();
  const ProcessResult r = run_engine(hello(kToken) + simple("stop", c.sent, 3));
  EXPECT_EQ(r.exit_code, 0);
  // Checked first because the next line reads element 1, the answer behind that of the "hello".
  ASSERT_EQ(responses(r.out).size(), 2u);
  EXPECT_EQ(responses(r.out)[1], response(c.echoed, 3, R"("stopped")"));
}

INSTANTIATE_TEST_SUITE_P(
    Escaping, RequestIdEcho,
    ::testing::Values(RequestIdCase{"empty", "", ""},
                      RequestIdCase{"lineFeed", R"(a\nb)", R"(a\nb)"},
                      RequestIdCase{"escapedSolidus", R"(a\/b)", "a/b"},
                      RequestIdCase{"controlEscapes", R"(\b\f\r\t\u0001\u001f\u007f)",
                                    "\\b\\f\\r\\t\\u0001\\u001f\x7f"},
                      RequestIdCase{"quoteAndBackslash", R"(\"\\)", R"(\"\\)"},
                      RequestIdCase{"nonAscii", "gr\xc3\xbc\xc3\x9f-\xe2\x82\xac",
                                    "gr\xc3\xbc\xc3\x9f-\xe2\x82\xac"},
                      RequestIdCase{"escapedNonAscii", R"(\u00fc\ud83c\udfa4)",
                                    "\xc3\xbc\xf0\x9f\x8e\xa4"}),
    CaseName);

TEST(EngineFraming, StopAnswerIsExactlyTheSeventyTwoBytesBehindItsPrefix) {
  const ProcessResult r = run_engine(hello(kToken) + simple("stop", "r-7", 12));
  ASSERT_EQ(r.exit_code, 0);
  // The length 4 must be given, because a string built from the literal alone would end at its
  // first zero byte. The prefix 0x48 is 72: 68 bytes for an empty id and a one-digit generation,
  // three for "r-7" and one for the second digit of 12.
  const std::string expected =
      std::string("\x00\x00\x00\x48", 4) +
      R"({"protocolVersion":1,"requestId":"r-7","generation":12,"type":"stopped"})";
  // If the output were shorter, the unsigned subtraction below would wrap round and substr would
  // throw instead of reporting a plain failure.
  ASSERT_GE(r.out.size(), expected.size());
  EXPECT_EQ(r.out.substr(r.out.size() - expected.size()), expected);
}

TEST(EngineFraming, AnswerOfTheLimitIsWrittenAndOneByteMoreIsFatal) {
  // An empty requestId and generation 0 give a 68-byte "stopped" answer.
  const std::size_t limit = 1048576;
  // With 68 bytes taken by the rest of the answer, this id fills it exactly to 1048576 bytes. The
  // command itself still fits as input, since "stop" is three letters shorter than "stopped".
  const std::string at_limit(limit - 68, 'x');
  ProcessResult r = run_engine(hello(kToken) + simple("stop", at_limit));
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "");
  std::vector<std::string> got = responses(r.out);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[1].size(), limit);
  // EXPECT_EQ would print both texts of 1 MiB when they differ; comparing inside EXPECT_TRUE keeps
  // the message short.
  EXPECT_TRUE(got[1] == response(at_limit, 0, R"("stopped")"));

  // One more byte in the id takes the answer over the limit while the command is still accepted.
  // The error kind is therefore Other, not the InvalidData of a bad inbound frame.
  r = run_engine(hello(kToken) + simple("stop", at_limit + "x") + simple("getSnapshot"));
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "Error: Custom { kind: Other, error: TooLarge }\n");
  // Nothing of the oversized answer is written, not even its prefix, and the "getSnapshot" behind
  // it is not answered.
  EXPECT_EQ(responses(r.out), std::vector<std::string>{response("h", 0, kReady)});
}

struct FrameErrorCase {
  const char* name;
  // Raw bytes placed between two valid commands in the same write; a bare header will do.
  std::string bad;
  const char* line;
};
void PrintTo(const FrameErrorCase& c, std::ostream* os) {
  *os << c.name;
}

class EngineFrameError : public ::testing::TestWithParam<FrameErrorCase> {};

TEST_P(EngineFrameError, EndsWithStatusOneAndOneLineAnsweringNothingOfItsChunk) {
  const FrameErrorCase& c = GetParam();
  Subprocess engine(ENGINE_BIN, with_token(kToken));
  // An ASSERT inside a helper ends just that helper, so the macro is needed to stop the test as
  // well. Greeting first also puts the "hello" in an earlier chunk, away from the failing one.
  ASSERT_NO_FATAL_FAILURE(greet(engine));
  // One write, well under the pipe's atomic size: the engine reads it whole.
  ASSERT_TRUE(engine.Write(simple("getSnapshot") + c.bad + simple("getSnapshot")));
  const ProcessResult r = engine.Finish();
  EXPECT_EQ(r.exit_code, 1);
  // The "getSnapshot" in front of the bad bytes is valid, yet it goes unanswered, because the
  // decoder returns the error in place of the commands it had already read.
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, std::string("Error: Custom { kind: InvalidData, error: ") + c.line + " }\n");
}

// Columns count the bytes of the JSON: the text without a type is 54 bytes long and the missing
// field is noticed at its closing brace. The oversized header announces 0x00100001, or 1048577,
// one byte over the limit.
INSTANTIATE_TEST_SUITE_P(
    Frames, EngineFrameError,
    ::testing::Values(
        FrameErrorCase{"emptyFrame", frame(""),
                       R"(InvalidJson(Error("EOF while parsing a value", line: 1, column: 0)))"},
        FrameErrorCase{"missingType",
                       frame(R"({"protocolVersion":1,"requestId":"r-1","generation":7})"),
                       R"(InvalidJson(Error("missing field `type`", line: 1, column: 54)))"},
        FrameErrorCase{"headerOverLimit", std::string("\x00\x10\x00\x01", 4), "TooLarge"},
        FrameErrorCase{
            "unsupportedVersion",
            frame(R"({"protocolVersion":2,"requestId":"v","generation":0,"type":"stop"})"),
            "UnsupportedVersion"}),
    CaseName);

// --- chunks and streams ---------------------------------------------------

TEST(EngineChunks, SeveralCommandsInOneChunkAreAnsweredInOrder) {
  Subprocess engine(ENGINE_BIN, with_token(kToken));
  // The "hello" is in the same write as the commands that depend on it, so it must take effect
  // before the next one is handled.
  ASSERT_TRUE(engine.Write(hello(kToken) + start("shadow", "a") + simple("stop", "b") +
                           simple("getSnapshot", "c")));
  const ProcessResult r = engine.Finish();
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(responses(r.out),
            (std::vector<std::string>{
                response("h", 0, kReady), response("a", 0, snapshot(true, true, 0)),
                response("b", 0, R"("stopped")"), response("c", 0, snapshot(false, false, 0))}));
}

TEST(EngineChunks, ShutdownFirstInAChunkIsTheLastAnswer) {
  Subprocess engine(ENGINE_BIN, with_token(kToken));
  ASSERT_NO_FATAL_FAILURE(greet(engine));
  // The two commands behind "shutdown" may already have been read with it, but they are dropped.
  ASSERT_TRUE(engine.Write(simple("shutdown", "s") + simple("getSnapshot") + simple("stop")));
  const ProcessResult r = engine.Finish();
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(responses(r.out), std::vector<std::string>{response("s", 0, R"("stopped")")});
}

TEST(EngineChunks, InputDeliveredOneByteAtATimeIsAnsweredTheSame) {
  Subprocess engine(ENGINE_BIN, with_token(kToken));
  const std::string input = hello(kToken) + start("shadow", "go") + simple("shutdown", "end", 5);
  // The engine may still find several of these bytes together in one read, so the answers must not
  // depend on where the pieces are cut.
  for (char byte : input) ASSERT_TRUE(engine.Write(std::string(1, byte)));
  const ProcessResult r = engine.Finish();
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(responses(r.out), (std::vector<std::string>{response("h", 0, kReady),
                                                        response("go", 0, snapshot(true, true, 0)),
                                                        response("end", 5, R"("stopped")")}));
}

TEST(EngineStreams, OutputClosedByThePeerEndsWithStatusOneNotASignal) {
  Subprocess engine(ENGINE_BIN, with_token(kToken));
  // Closing the reading end before the "hello" is sent makes the engine's first answer the write
  // that fails.
  engine.CloseStdout();
  ASSERT_TRUE(engine.Write(hello(kToken)));
  const ProcessResult r = engine.Finish();
  // A write to a pipe without a reader raises SIGPIPE, which kills a process by default. Signal 0
  // and the BrokenPipe line show that the engine gets the failure as an ordinary error, number 32.
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "Error: Os { code: 32, kind: BrokenPipe, message: \"Broken pipe\" }\n");
}

struct ClosedStreamCase {
  const char* name;
  const char* redirect;  // applied by the shell before the engine starts
  std::size_t answers;   // response frames that reach the test
};
void PrintTo(const ClosedStreamCase& c, std::ostream* os) {
  *os << c.name;
}

class EngineClosedStream : public ::testing::TestWithParam<ClosedStreamCase> {};

TEST_P(EngineClosedStream, UnopenedStandardStreamsActAsTheNullDevice) {
  const ClosedStreamCase& c = GetParam();
  const ProcessResult r = run_engine_redirected(c.redirect, hello(kToken) + simple("getSnapshot"));
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.exit_code, 0);
  // Just the number of answers is compared, since the cases differ in what can reach the test and
  // not in what the engine is asked.
  EXPECT_EQ(responses(r.out).size(), c.answers);
}

// A closed input reads as ended, so not even the "hello" is seen. With a closed output the answers
// vanish but the status stays 0. A closed standard error leaves both answers intact.
INSTANTIATE_TEST_SUITE_P(Streams, EngineClosedStream,
                         ::testing::Values(ClosedStreamCase{"stdin", "<&-", 0},
                                           ClosedStreamCase{"stdout", ">&-", 0},
                                           ClosedStreamCase{"stderr", "2>&-", 2}),
                         CaseName);

struct OsErrorCase {
  const char* name;
  const char* redirect;  // applied by the shell before the engine starts
  // What follows "Error: " on the line: number, kind and message of the system error, without the
  // Custom wrapper that the engine's own errors have.
  const char* line;
};

void PrintTo(const OsErrorCase& c, std::ostream* os) {
  *os << c.name;
}

class EngineOsError : public ::testing::TestWithParam<OsErrorCase> {};

TEST_P(EngineOsError, FailedReadOrWriteEndsWithStatusOneAndTheSystemError) {
  const OsErrorCase& c = GetParam();
  // One "hello" is enough: the directory case fails at the first read, and the full device at the
  // write of the answer.
  const ProcessResult r = run_engine_redirected(c.redirect, hello(kToken));
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, std::string("Error: ") + c.line + "\n");
}

// The shell can open both targets, so the failure comes later, inside the engine. Reading a
// directory gives error 21, and /dev/full, a Linux device, refuses each write with error 28.
// Unlike the closed streams above, these end with status 1.
INSTANTIATE_TEST_SUITE_P(
    Streams, EngineOsError,
    ::testing::Values(
        OsErrorCase{"readFromADirectory", "</",
                    R"(Os { code: 21, kind: IsADirectory, message: "Is a directory" })"},
        OsErrorCase{"writeToAFullDevice", ">/dev/full",
                    R"(Os { code: 28, kind: StorageFull, message: "No space left on device" })"}),
    CaseName);

}  // namespace
}  // namespace kelvarine::engine_test
