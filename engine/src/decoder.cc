#include "decoder.h"

#include <cstdint>
#include <optional>
#include <utility>

#include "command_reader.h"
#include "engine_limits.h"

namespace kelvarine::protocol {

Result<std::vector<Command>, FrameError> Decoder::push(std::string_view bytes) {
  std::vector<Command> commands;
  if (auto pushed = push(bytes, commands); !pushed) return fail(std::move(pushed).error());
  return commands;
}

Result<void, FrameError> Decoder::push(std::string_view bytes, std::vector<Command>& commands) {
  commands.clear();
  // When nothing waits from earlier calls, the frames are read straight from
  // the given bytes and only what is left over is kept; otherwise the bytes
  // join the buffer first. Either way no frame is copied before it is read.
  const bool direct = buffer_.empty();
  if (!direct) buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
  const std::string_view input = direct ? bytes : buffer();
  std::optional<FrameError> failure;
  std::size_t consumed = 0;
  while (input.size() - consumed >= 4) {
    const auto* header = reinterpret_cast<const unsigned char*>(input.data() + consumed);
    const std::uint32_t length =
        static_cast<std::uint32_t>(header[0]) << 24 | static_cast<std::uint32_t>(header[1]) << 16 |
        static_cast<std::uint32_t>(header[2]) << 8 | static_cast<std::uint32_t>(header[3]);
    if (length > MAX_FRAME_BYTES) {
      failure = FrameError::too_large();
      break;
    }
    if (input.size() - consumed - 4 < length) break;
    auto read = read_command(input.substr(consumed + 4, length), tape_);
    if (!read) {
      failure = FrameError::invalid_json(std::move(read).error());
      break;
    }
    if (read->protocolVersion != PROTOCOL_VERSION) {
      failure = FrameError::unsupported_version();
      break;
    }
    commands.push_back(std::move(read).value());
    consumed += 4 + length;
  }
  // The frames decoded in this call are gone even when a later one failed;
  // what remains moves to the front once.
  if (direct) {
    buffer_.assign(bytes.begin() + static_cast<std::ptrdiff_t>(consumed), bytes.end());
  } else if (consumed > 0) {
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(consumed));
  }
  tape_.reset({});
  if (failure) {
    commands.clear();
    return fail(std::move(*failure));
  }
  return {};
}

}  // namespace kelvarine::protocol
