// Frame errors and the I/O error the engine ends with: display texts, debug
// forms, sources and kinds.
#include "frame_error.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "io_error.h"

namespace kelvarine::protocol {
namespace {

// The debug form nests: the frame error's variant name wraps the JSON error's own debug form, with
// the message quoted and the position as named fields. Display joins message and position into one
// sentence instead.
TEST(FrameError, DisplayDebugAndSource) {
  const FrameError empty = FrameError::invalid_json(json::Error("EOF while parsing a value", 1, 0));
  EXPECT_EQ(empty.display(),
            "control frame contains invalid JSON: EOF while parsing a value at line 1 column 0");
  EXPECT_EQ(empty.debug(), "InvalidJson(Error(\"EOF while parsing a value\", line: 1, column: 0))");
  // source() hands out a pointer, so the frame error is kept in a local while the JSON error is
  // read through it. The variants below that wrap no JSON error give null.
  const json::Error* source = empty.source();
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->message(), "EOF while parsing a value");

  EXPECT_EQ(FrameError::too_large().display(), "control frame exceeds the 1 MiB limit");
  EXPECT_EQ(FrameError::too_large().debug(), "TooLarge");
  EXPECT_EQ(FrameError::too_large().source(), nullptr);
  EXPECT_EQ(FrameError::unsupported_version().display(), "control protocol version is unsupported");
  EXPECT_EQ(FrameError::unsupported_version().debug(), "UnsupportedVersion");
  EXPECT_EQ(FrameError::unsupported_version().source(), nullptr);
}

TEST(FrameError, ToIoErrorIsInvalidDataCarryingTheFrameError) {
  IoError error =
      FrameError::invalid_json(json::Error("unknown variant `a\"b`, expected `x`", 1, 9))
          .to_io_error();
  EXPECT_EQ(error.kind(), IoErrorKind::kInvalidData);
  ASSERT_NE(error.frame_error(), nullptr);
  // Conversion adds nothing to the display text; the kind shows up in the debug form alone.
  EXPECT_EQ(error.display(),
            "control frame contains invalid JSON: unknown variant `a\"b`, expected `x` at line 1 "
            "column 9");
  // Debug escapes the double quote inside the message, so a"b gains a backslash, and leaves the
  // backticks as they are.
  EXPECT_EQ(error.debug(),
            "Custom { kind: InvalidData, error: InvalidJson(Error(\"unknown variant `a\\\"b`, "
            "expected `x`\", line: 1, column: 9)) }");
  EXPECT_EQ(FrameError::too_large().to_io_error().debug(),
            "Custom { kind: InvalidData, error: TooLarge }");
}

TEST(IoError, DebugForms) {
  // A text payload is quoted in the debug form, while a frame error payload prints its own debug
  // form without quotes.
  EXPECT_EQ(IoError::custom(IoErrorKind::kPermissionDenied, "missing private engine token").debug(),
            "Custom { kind: PermissionDenied, error: \"missing private engine token\" }");
  EXPECT_EQ(IoError::custom(IoErrorKind::kOther, FrameError::too_large()).debug(),
            "Custom { kind: Other, error: TooLarge }");
  // The kind is derived from the errno value: EPIPE becomes kBrokenPipe, while EBADF below has no
  // kind of its own and prints as Uncategorized.
  const IoError pipe = IoError::os(EPIPE);
  EXPECT_EQ(pipe.kind(), IoErrorKind::kBrokenPipe);
  EXPECT_EQ(pipe.os_code(), EPIPE);
  EXPECT_EQ(pipe.debug(), "Os { code: 32, kind: BrokenPipe, message: \"Broken pipe\" }");
  EXPECT_EQ(pipe.display(), "Broken pipe (os error 32)");
  EXPECT_EQ(IoError::os(EBADF).debug(),
            "Os { code: 9, kind: Uncategorized, message: \"Bad file descriptor\" }");
  // A simple error prints its text as a message field under Error, not as the error field of a
  // Custom.
  EXPECT_EQ(IoError::simple(IoErrorKind::kWriteZero, "failed to write whole buffer").debug(),
            "Error { kind: WriteZero, message: \"failed to write whole buffer\" }");
}

}  // namespace
}  // namespace kelvarine::protocol
