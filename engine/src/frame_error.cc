/*
 * Renders a frame error as display or debug text and moves it into an I/O error; `json_` is
 * dereferenced only for `kInvalidJson`, the one kind whose factory fills it.
 */
#include "frame_error.h"

#include "io_error.h"

namespace kelvarine::protocol {

std::string FrameError::display() const {
  switch (kind_) {
    case Kind::kTooLarge:
      return "control frame exceeds the 1 MiB limit";
    case Kind::kInvalidJson:
      return "control frame contains invalid JSON: " + json_->display();
    case Kind::kUnsupportedVersion:
      return "control protocol version is unsupported";
  }
  return {};
}

std::string FrameError::debug() const {
  switch (kind_) {
    case Kind::kTooLarge:
      return "TooLarge";
    case Kind::kInvalidJson:
      return "InvalidJson(" + json_->debug() + ")";
    case Kind::kUnsupportedVersion:
      return "UnsupportedVersion";
  }
  return {};
}

// Callable only on an rvalue, because the error gives itself away and must not be read afterwards.
IoError FrameError::to_io_error() && {
  return IoError::custom(IoErrorKind::kInvalidData, std::move(*this));
}

}  // namespace kelvarine::protocol
