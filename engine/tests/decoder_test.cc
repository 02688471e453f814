// The frame decoder: frames cut out of arbitrary pieces of input, the size
// limit on the header alone, and what a failure leaves behind.
#include "decoder.h"

#include <gtest/gtest.h>

#include <string>

#include "engine_limits.h"

namespace kelvarine::protocol {
namespace {

// The shifts put the most significant byte first and each cast keeps the low eight bits, so a
// length of 0x00100001 becomes the bytes 00 10 00 01. A test can use this alone to announce a
// length without sending any JSON.
std::string header(std::uint32_t length) {
  std::string h(4, '\0');
  h[0] = static_cast<char>(length >> 24);
  h[1] = static_cast<char>(length >> 16);
  h[2] = static_cast<char>(length >> 8);
  h[3] = static_cast<char>(length);
  return h;
}

// The prefix counts the bytes of the JSON, not its characters and not the prefix itself, so an
// empty text gives just four zero bytes.
std::string frame(const std::string& json) {
  return header(static_cast<std::uint32_t>(json.size())) + json;
}

// The id is pasted into the JSON as it stands, so a quote, a backslash or a control byte in it
// would break the text. With an empty id and version 1 the result is 65 bytes.
std::string stop(const std::string& id, int version = 1) {
  return R"({"protocolVersion":)" + std::to_string(version) + R"(,"requestId":")" + id +
         R"(","generation":7,"type":"stop"})";
}

TEST(Decoder, FrameSplitAtEveryByteYieldsItsCommandFromTheCompletingCall) {
  const std::string bytes = frame(stop("r-\xc3\xa9"));
  // Both ends belong to the loop: split 0 makes the first push empty, and split bytes.size() makes
  // the second one empty.
  for (std::size_t split = 0; split <= bytes.size(); ++split) {
    Decoder decoder;
    auto first = decoder.push(bytes.substr(0, split));
    ASSERT_TRUE(first.ok());
    auto second = decoder.push(bytes.substr(split));
    ASSERT_TRUE(second.ok());
    // At the last split the first push already holds the whole frame; at any earlier one the
    // second push completes it. The other push must succeed with an empty list, since a partial
    // frame is no error.
    const auto& got = split == bytes.size() ? *first : *second;
    EXPECT_TRUE((split == bytes.size() ? *second : *first).empty()) << split;
    ASSERT_EQ(got.size(), 1u) << split;
    EXPECT_EQ(got[0].requestId, "r-\xc3\xa9");
    EXPECT_TRUE(decoder.buffer().empty());
  }
}

TEST(Decoder, ByteByByte) {
  const std::string bytes = frame(stop("a")) + frame(stop("b"));
  Decoder decoder;
  std::vector<std::string> ids;
  for (char b : bytes) {
    auto got = decoder.push(std::string(1, b));
    ASSERT_TRUE(got.ok());
    for (const auto& c : *got) ids.push_back(c.requestId);
  }
  EXPECT_EQ(ids, (std::vector<std::string>{"a", "b"}));
}

TEST(Decoder, SeveralFramesInOnePushInOrderAndAHalfWaits) {
  const std::string third = frame(stop("c"));
  Decoder decoder;
  // Ten bytes of the third frame are its four-byte prefix and six bytes of JSON, so its length is
  // known while its text is still incomplete.
  auto got = decoder.push(frame(stop("a")) + frame(stop("b")) + third.substr(0, 10));
  ASSERT_TRUE(got.ok());
  ASSERT_EQ(got->size(), 2u);
  EXPECT_EQ((*got)[0].requestId, "a");
  EXPECT_EQ((*got)[1].requestId, "b");
  EXPECT_EQ(decoder.buffer(), third.substr(0, 10));
  auto rest = decoder.push(third.substr(10));
  ASSERT_TRUE(rest.ok());
  ASSERT_EQ(rest->size(), 1u);
  EXPECT_EQ((*rest)[0].requestId, "c");
}

TEST(Decoder, LargestFrameIsReadAndOneMoreByteIsRefusedOnTheHeaderAlone) {
  const std::string base = stop("");
  // The empty command takes 65 bytes, so the filler is MAX_FRAME_BYTES - 65 bytes long and brings
  // the JSON, without its prefix, exactly to the limit.
  const std::string big = stop(std::string(MAX_FRAME_BYTES - base.size(), 'x'));
  ASSERT_EQ(big.size(), MAX_FRAME_BYTES);
  Decoder decoder;
  auto got = decoder.push(frame(big));
  ASSERT_TRUE(got.ok()) << got.error().display();
  ASSERT_EQ(got->size(), 1u);
  EXPECT_EQ((*got)[0].requestId.size(), MAX_FRAME_BYTES - base.size());

  Decoder refusing;
  // Three bytes do not give a length yet, so there is nothing to refuse. The fourth byte, in the
  // next push, completes the prefix and brings the error.
  auto partial = refusing.push(header(MAX_FRAME_BYTES + 1).substr(0, 3));
  ASSERT_TRUE(partial.ok());
  auto too_large = refusing.push(header(MAX_FRAME_BYTES + 1).substr(3));
  ASSERT_FALSE(too_large.ok());
  EXPECT_EQ(too_large.error().kind(), FrameError::Kind::kTooLarge);
  EXPECT_EQ(refusing.buffer(), header(MAX_FRAME_BYTES + 1));
}

struct FailureCase {
  const char* name;
  std::string bad;  // bytes after one good frame, in the same push
  FrameError::Kind kind;
  std::string display;
};

class DecoderFailures : public ::testing::TestWithParam<FailureCase> {};

TEST_P(DecoderFailures, ReturnOnlyTheErrorAndKeepTheFailingFrame) {
  const FailureCase& c = GetParam();
  const std::string bytes = frame(stop("good")) + c.bad;
  // With nothing waiting before the call, and with the good frame's start
  // already waiting from an earlier call.
  for (std::size_t waiting : {std::size_t{0}, std::size_t{3}, std::size_t{9}}) {
    Decoder decoder;
    // The good frame is 73 bytes long, so 0, 3 and 9 bytes leave it unfinished: nothing, part of
    // the prefix, or the prefix and five bytes of JSON.
    auto early = decoder.push(bytes.substr(0, waiting));
    ASSERT_TRUE(early.ok());
    auto got = decoder.push(bytes.substr(waiting));
    ASSERT_FALSE(got.ok()) << waiting;
    EXPECT_EQ(got.error().kind(), c.kind);
    EXPECT_EQ(got.error().display(), c.display);
    // The good frame has left the buffer although its command was not returned, so a caller cannot
    // get it back by pushing again.
    EXPECT_EQ(decoder.buffer(), c.bad);
    // A further call meets the same failing frame first.
    auto again = decoder.push(frame(stop("later")));
    ASSERT_FALSE(again.ok());
    EXPECT_EQ(again.error(), got.error());
  }
}

// A command is read completely before its version is judged: "Version2" is well formed and gives
// the version error, while "Version2BadBody" fails at its closing brace, byte 67.
// "BadJsonBeforeComplete" announces eight bytes, so the text ends after "tru" and the bytes of
// "more" stay in the buffer unread.
INSTANTIATE_TEST_SUITE_P(
    Table, DecoderFailures,
    ::testing::Values(
        FailureCase{"TooLarge", header(0xffffffff), FrameError::Kind::kTooLarge,
                    "control frame exceeds the 1 MiB limit"},
        FailureCase{"Empty", frame(""), FrameError::Kind::kInvalidJson,
                    "control frame contains invalid JSON: EOF while parsing a value at line 1 "
                    "column 0"},
        FailureCase{"Blank", frame(" "), FrameError::Kind::kInvalidJson,
                    "control frame contains invalid JSON: EOF while parsing a value at line 1 "
                    "column 1"},
        FailureCase{"Array", frame("[]"), FrameError::Kind::kInvalidJson,
                    "control frame contains invalid JSON: invalid type: sequence, expected struct "
                    "Command at line 1 column 0"},
        FailureCase{"Version2", frame(stop("v", 2)), FrameError::Kind::kUnsupportedVersion,
                    "control protocol version is unsupported"},
        FailureCase{"Version2BadBody",
                    frame(R"({"protocolVersion":2,"requestId":"v","generation":0,"type":"hello"})"),
                    FrameError::Kind::kInvalidJson,
                    "control frame contains invalid JSON: missing field `payload` at line 1 "
                    "column 67"},
        FailureCase{
            "VersionAsText",
            frame(R"({"protocolVersion":"1","requestId":"v","generation":0,"type":"stop"})"),
            FrameError::Kind::kInvalidJson,
            "control frame contains invalid JSON: invalid type: string \"1\", expected "
            "u32 at line 1 column 22"},
        FailureCase{"BadJsonBeforeComplete", frame("{\"x\":tru") + "more",
                    FrameError::Kind::kInvalidJson,
                    "control frame contains invalid JSON: EOF while parsing a value at line 1 "
                    "column 8"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(Decoder, TooLargeHeaderFailsAfterCompleteFramesWithNoJsonSent) {
  Decoder decoder;
  // Commands "a" and "b" are complete, but the refused header behind them turns the whole call
  // into an error; the buffer then starts at that header.
  auto got = decoder.push(frame(stop("a")) + frame(stop("b")) + header(MAX_FRAME_BYTES + 1));
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error().kind(), FrameError::Kind::kTooLarge);
  EXPECT_EQ(decoder.buffer(), header(MAX_FRAME_BYTES + 1));
}

}  // namespace
}  // namespace kelvarine::protocol
