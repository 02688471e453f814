// Cuts control frames out of the bytes read from the peer and turns each into
// a `Command`.
//
// A frame is a 4-byte big-endian length L, then L bytes of JSON holding one
// command object. L may be at most MAX_FRAME_BYTES; a larger header fails as
// soon as its 4 bytes are present. `push` appends its bytes and decodes every
// frame they complete, in order; an incomplete frame waits for later calls.
// On failure the commands collected in the call are dropped, only the error
// is returned, and the failing frame and everything after it stay buffered.
// Between successful calls the buffer holds at most the beginning of one
// frame. The JSON is read in place from the buffer.
#ifndef KELVARINE_DECODER_H_
#define KELVARINE_DECODER_H_

#include <cstddef>
#include <string_view>
#include <vector>

#include "command.h"
#include "frame_error.h"
#include "json/buffered_value.h"
#include "result.h"

namespace kelvarine::protocol {

class Decoder {
 public:
  Result<std::vector<Command>, FrameError> push(std::string_view bytes);
  // The same, giving the commands in `commands`, which is emptied first and
  // keeps its storage from call to call; on failure it is left empty.
  Result<void, FrameError> push(std::string_view bytes, std::vector<Command>& commands);

  // The bytes received and not yet consumed, oldest first.
  std::string_view buffer() const { return std::string_view(buffer_.data(), buffer_.size()); }

 private:
  std::vector<char> buffer_;
  json::BufferedTape tape_;  // reused from frame to frame
};

}  // namespace kelvarine::protocol

#endif  // KELVARINE_DECODER_H_
