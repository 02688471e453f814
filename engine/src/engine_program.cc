#include "engine_program.h"

#include <unistd.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "decoder.h"
#include "engine_limits.h"
#include "engine_token.h"
#include "frame_error.h"
#include "graph/apply_graph.h"
#include "response_encoder.h"
#include "token_match.h"

namespace kelvarine {
namespace {

constexpr std::size_t kHeaderBytes = 4;

Failure<IoError> too_large() {
  return fail(IoError::custom(IoErrorKind::kOther, protocol::FrameError::too_large()));
}

body::Snapshot snapshot_of(const EngineState& state) {
  return {state.running, state.mode, state.lastGeneration};
}

// Standard error is unbuffered; a failure to write the line is ignored.
void report_to_stderr(const std::string& line) {
  const char* p = line.data();
  std::size_t left = line.size();
  while (left > 0) {
    const ssize_t n = ::write(STDERR_FILENO, p, left);
    if (n <= 0) return;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

}  // namespace

CommandOutcome handle_command(EngineState& state, Command& command, std::string_view engine_token) {
  auto& body = command.body.value();
  if (auto* hello = std::get_if<CommandBody::Hello>(&body)) {
    if (!tokens_match(hello->token, engine_token)) return {Fault::authentication_failed()};
    state.authenticated = true;
    return {body::Ready{}};
  }
  if (!state.authenticated) return {Fault::hello_required()};
  if (auto* configure = std::get_if<CommandBody::ConfigureGraph>(&body)) {
    return {graph::apply_graph(state, std::move(configure->graph), command.generation)};
  }
  if (auto* start = std::get_if<CommandBody::Start>(&body)) {
    if (start->mode != EngineMode::kShadow) return {Fault::mode_unavailable()};
    state.mode = EngineMode::kShadow;
    state.running = true;
    return {snapshot_of(state)};
  }
  if (std::holds_alternative<CommandBody::Stop>(body)) {
    state.mode.reset();
    state.running = false;
    return {body::Stopped{}};
  }
  if (std::holds_alternative<CommandBody::GetSnapshot>(body)) return {snapshot_of(state)};
  state.running = false;
  return {body::Stopped{}, true};
}

Result<void, IoError> write_response_frame(StandardOutput& out, std::string_view json) {
  if (json.size() > MAX_FRAME_BYTES) return too_large();
  std::string frame(kHeaderBytes, '\0');
  frame.append(json);
  return write_built_frame(out, frame);
}

Result<void, IoError> write_built_frame(StandardOutput& out, std::string& frame) {
  const std::size_t json_size = frame.size() - kHeaderBytes;
  if (json_size > MAX_FRAME_BYTES) return too_large();
  const auto length = static_cast<std::uint32_t>(json_size);
  frame[0] = static_cast<char>(length >> 24);
  frame[1] = static_cast<char>((length >> 16) & 0xFF);
  frame[2] = static_cast<char>((length >> 8) & 0xFF);
  frame[3] = static_cast<char>(length & 0xFF);
  if (auto written = out.write_all(frame); !written) return written;
  return out.flush();
}

Result<void, IoError> serve(std::string_view engine_token, StandardInput& in, StandardOutput& out) {
  protocol::Decoder decoder;
  EngineState state;
  std::vector<char> buffer(READ_CHUNK_BYTES, '\0');
  // Kept from read to read: the chunk's commands and the frame being built.
  std::vector<Command> commands;
  std::string frame;
  for (;;) {
    auto read = in.read(buffer.data(), buffer.size());
    if (!read) return fail(std::move(read).error());
    if (*read == 0) return {};
    auto decoded = decoder.push(std::string_view(buffer.data(), *read), commands);
    if (!decoded) return fail(std::move(decoded).error().to_io_error());
    for (Command& command : commands) {
      CommandOutcome outcome = handle_command(state, command, engine_token);
      frame.assign(kHeaderBytes, '\0');
      append_response(frame,
                      {std::move(command.requestId), command.generation, std::move(outcome.body)});
      if (auto written = write_built_frame(out, frame); !written) return written;
      if (outcome.stop) return {};
    }
  }
}

Result<void, IoError> run_engine() {
  auto token = read_engine_token();
  if (!token) {
    return fail(IoError::custom(IoErrorKind::kPermissionDenied,
                                std::string(token_error_text(token.error()))));
  }
  StandardInput in;
  StandardOutput out;
  return serve(*token, in, out);
}

int engine_main() {
  prepare_standard_streams();
  auto result = run_engine();
  if (result) return 0;
  report_to_stderr("Error: " + result.error().debug() + "\n");
  return 1;
}

}  // namespace kelvarine
