// Any bytes through the frame decoder: commands or one frame error, never a
// crash, and the decoder's promises on what stays buffered.
//
// The first byte steers the run. When it is odd, the rest is taken as the
// JSON text of one frame and given a header; otherwise the rest is the raw
// byte stream. Either way the stream is pushed in pieces whose size comes
// from the first byte, so frames are also split across calls.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "decoder.h"
#include "engine_limits.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t steer = data[0];
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string stream;
  if (steer & 1) {
    const auto length = static_cast<std::uint32_t>(rest.size());
    stream.push_back(static_cast<char>(length >> 24));
    stream.push_back(static_cast<char>(length >> 16));
    stream.push_back(static_cast<char>(length >> 8));
    stream.push_back(static_cast<char>(length));
  }
  stream.append(rest);

  const std::size_t piece = (steer >> 1) == 0 ? stream.size() + 1 : (steer >> 1);
  kelvarine::protocol::Decoder decoder;
  for (std::size_t at = 0; at < stream.size(); at += piece) {
    auto got = decoder.push(std::string_view(stream).substr(at, piece));
    if (!got) {
      const auto& error = got.error();
      if (error.kind() == kelvarine::protocol::FrameError::Kind::kInvalidJson) {
        check(error.source() != nullptr && error.source()->line() >= 1);
      }
      check(!error.display().empty() && !error.debug().empty());
      check(decoder.buffer().size() >= 4);
      return 0;
    }
    for (const auto& command : *got) {
      check(command.protocolVersion == kelvarine::PROTOCOL_VERSION);
      check(command.body.index() < 6);
    }
    // Only the beginning of one frame may wait.
    check(decoder.buffer().size() < 4 + kelvarine::MAX_FRAME_BYTES);
  }
  return 0;
}
