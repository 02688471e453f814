// Why a control frame could not be turned into a command. Any of these ends
// the engine: `to_io_error` wraps it into the I/O error of kind invalid data
// that the engine ends with.
//
//   TooLarge            "control frame exceeds the 1 MiB limit"
//   InvalidJson         "control frame contains invalid JSON: " + the reading
//                       error's display text (always positioned)
//   UnsupportedVersion  "control protocol version is unsupported"
//
// Debug forms: "TooLarge", "UnsupportedVersion",
// "InvalidJson(Error(\"<message>\", line: L, column: C))".
#ifndef KELVARINE_FRAME_ERROR_H_
#define KELVARINE_FRAME_ERROR_H_

#include <cstdint>
#include <optional>
#include <string>

#include "json/error.h"

namespace kelvarine {
class IoError;
}

namespace kelvarine::protocol {

class FrameError {
 public:
  enum class Kind : std::uint8_t { kTooLarge, kInvalidJson, kUnsupportedVersion };

  static FrameError too_large() { return FrameError(Kind::kTooLarge, std::nullopt); }
  static FrameError invalid_json(json::Error error) {
    return FrameError(Kind::kInvalidJson, std::move(error));
  }
  static FrameError unsupported_version() {
    return FrameError(Kind::kUnsupportedVersion, std::nullopt);
  }

  Kind kind() const { return kind_; }
  std::string display() const;
  std::string debug() const;
  // The underlying error: the reading error of InvalidJson, else none.
  const json::Error* source() const { return json_ ? &*json_ : nullptr; }

  // An I/O error of kind invalid data carrying this error.
  IoError to_io_error() &&;

  bool operator==(const FrameError&) const = default;

 private:
  FrameError(Kind kind, std::optional<json::Error> json) : kind_(kind), json_(std::move(json)) {}

  Kind kind_;
  std::optional<json::Error> json_;
};

}  // namespace kelvarine::protocol

#endif  // KELVARINE_FRAME_ERROR_H_
