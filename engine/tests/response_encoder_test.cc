/*
 * Checks the exact bytes that responses are written as, and the comparison of tokens. The string
 * writer is tested alone first, then whole responses that carry its output, then the type member
 * by itself. The writers append to the caller's string, so tests either start from an empty one or
 * check that earlier content is kept.
 */
#include "response_encoder.h"

#include <gtest/gtest.h>

#include <string>

#include "token_match.h"

namespace kelvarine {
namespace {

// A text and the JSON string expected for it, with the surrounding quotes.
struct EscapeCase {
  std::string text;
  std::string json;
};

TEST(WriteJsonString, EscapesExactlyTheControlBytesQuoteAndBackslash) {
  const EscapeCase cases[] = {
      {"", R"("")"},
      {"r-7", R"("r-7")"},
      {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
      {std::string("\x00\x01\x0b\x1f", 4), R"("\u0000\u0001\u000b\u001f")"},
      {"say \"hi\" \\ there", R"("say \"hi\" \\ there")"},
      {"a/b\x7f", "\"a/b\x7f\""},
      {"gr\xc3\xbc\xc3\x9f \xf0\x9f\x8e\xa4", "\"gr\xc3\xbc\xc3\x9f \xf0\x9f\x8e\xa4\""},
      {"end\n", R"("end\n")"},
  };
  for (const auto& c : cases) {
    std::string out;
    write_json_string(out, c.text);
    EXPECT_EQ(out, c.json) << "for " << testing::PrintToString(c.text);
  }
}

// A response and the complete JSON text expected for it.
struct EncodeCase {
  Response response;
  std::string json;
};

// Bodies without data have no payload member at all, while a snapshot without a mode still writes
// it as null. The generation 18446744073709551615 is the largest 64-bit value and must come out in
// full digits. The quote inside the fault message shows that messages are escaped too.
TEST(EncodeResponse, WritesEachBodyCompactlyInMemberOrder) {
  const EncodeCase cases[] = {
      {{"r-7", 12, body::Stopped{}},
       R"({"protocolVersion":1,"requestId":"r-7","generation":12,"type":"stopped"})"},
      {{"", 0, body::GraphApplied{}},
       R"({"protocolVersion":1,"requestId":"","generation":0,"type":"graphApplied"})"},
      {{"h", 18446744073709551615u, body::Ready{}},
       R"({"protocolVersion":1,"requestId":"h","generation":18446744073709551615,"type":"ready",)"
       R"("payload":{"capabilities":{"shadow":true,"nativeCapture":false,"nativeOutput":false,)"
       R"("maxInputs":8,"maxPublishedEndpoints":4}}})"},
      {{"s", 3, body::Snapshot{}},
       R"({"protocolVersion":1,"requestId":"s","generation":3,"type":"snapshot",)"
       R"("payload":{"running":false,"mode":null,"graphGeneration":0}})"},
      {{"s", 3, body::Snapshot{true, EngineMode::kShadow, 42}},
       R"({"protocolVersion":1,"requestId":"s","generation":3,"type":"snapshot",)"
       R"("payload":{"running":true,"mode":"shadow","graphGeneration":42}})"},
      {{"f", 99, Fault::hello_required()},
       R"({"protocolVersion":1,"requestId":"f","generation":99,"type":"fault","payload":)"
       R"({"code":"hello-required","message":"Authenticate before sending engine commands.",)"
       R"("recoverable":true}})"},
      {{"f", 1, Fault::invalid_graph("unknown variant `x\"`")},
       R"({"protocolVersion":1,"requestId":"f","generation":1,"type":"fault","payload":)"
       R"({"code":"invalid-graph","message":"unknown variant `x\"`","recoverable":true}})"},
  };
  for (const auto& c : cases) {
    std::string out;
    encode_response(c.response, out);
    EXPECT_EQ(out, c.json);
  }
  std::string out;
  encode_response(cases[0].response, out);
  // Fixes the length of the stopped response, which the next test uses as an offset.
  EXPECT_EQ(out.size(), 72u);
}

TEST(EncodeResponse, AppendsBehindWhatTheBufferHolds) {
  // The length is given because the literal alone would make an empty string.
  std::string out("\0\0\0\0", 4);
  encode_response({"r-7", 12, body::Stopped{}}, out);
  EXPECT_EQ(out, std::string("\0\0\0\0", 4) +
                     R"({"protocolVersion":1,"requestId":"r-7","generation":12,"type":"stopped"})");
  encode_response({"s", 3, body::Snapshot{}}, out);
  // Skips the 4 leading bytes and the 72 of the first response, so the second must start at offset
  // 76 with nothing in between.
  EXPECT_EQ(out.substr(4 + 72),
            R"({"protocolVersion":1,"requestId":"s","generation":3,"type":"snapshot",)"
            R"("payload":{"running":false,"mode":null,"graphGeneration":0}})");
}

// The flag tells whether the member is the first; the second call therefore adds a comma before
// its own text.
TEST(WriteTypeTag, LeavesOutTheSeparatorOnlyForTheFirstMember) {
  std::string out;
  write_type_tag(out, Fault::stale_generation(), true);
  EXPECT_EQ(out, R"("type":"fault")");
  write_type_tag(out, body::Stopped{}, false);
  EXPECT_EQ(out, R"("type":"fault","type":"stopped")");
}

// The wrong tokens differ by one byte less, one byte more or only in the last byte. The one with a
// zero byte appended would pass if the comparison stopped at the first zero.
TEST(TokensMatch, ComparesWholeByteStrings) {
  const std::string token(32, 'k');
  struct Case {
    std::string presented;
    bool match;
  };
  const Case cases[] = {
      {token, true},        {token.substr(0, 31), false},
      {token + "k", false}, {token + std::string(1, '\0'), false},
      {"", false},          {std::string(31, 'k') + "K", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tokens_match(c.presented, token), c.match) << c.presented.size() << " bytes";
  }
  EXPECT_TRUE(tokens_match("", ""));
}

}  // namespace
}  // namespace kelvarine
