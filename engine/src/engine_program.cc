/*
 * Runs the control loop: chunks from standard input go through the decoder, and the commands it
 * yields are handled in order, each answered with one frame on standard output. Until a hello
 * brings the right token, other commands get a fault. The engine state and the decoder's leftover
 * bytes belong to one call of `serve`. A fault is an ordinary answer and the loop goes on, while a
 * read, decode or write error ends it and leads to exit code 1.
 */
#include "engine_program.h"

#include <unistd.h>

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "apply_graph.h"
#include "decoder.h"
#include "engine_limits.h"
#include "engine_token.h"
#include "frame_error.h"
#include "response_encoder.h"
#include "token_match.h"

namespace kelvarine {
namespace {

body::Snapshot snapshot_of(const EngineState& state) {
  return {state.running, state.mode, state.lastGeneration};
}

// Standard error is unbuffered; a failure to write the line is ignored.
void report_to_stderr(const std::string& line) {
  const char* p = line.data();
  std::size_t left = line.size();
  // A write may take only part of the line, so the next one goes on from where it stopped.
  while (left > 0) {
    const ssize_t n = ::write(STDERR_FILENO, p, left);
    if (n <= 0) return;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

}  // namespace

// The command is mutable because its graph is moved out; its requestId and generation stay intact
// for the answer.
CommandOutcome handle_command(EngineState& state, Command& command, std::string_view engine_token) {
  CommandBody::Variant& body = command.body.value();
  if (!state.authenticated && !std::holds_alternative<CommandBody::Hello>(body)) {
    return {Fault::hello_required()};
  }
  // One case for every command body.
  struct Handler {
    EngineState& state;
    std::uint64_t generation;
    std::string_view engine_token;

    CommandOutcome operator()(CommandBody::Hello& hello) {
      if (!tokens_match(hello.token, engine_token)) return {Fault::authentication_failed()};
      state.authenticated = true;
      return {body::Ready{}};
    }
    CommandOutcome operator()(CommandBody::ConfigureGraph& configure) {
      return {apply_graph(state, std::move(configure.graph), generation)};
    }
    CommandOutcome operator()(CommandBody::Start& start) {
      if (start.mode != EngineMode::kShadow) return {Fault::mode_unavailable()};
      state.mode = EngineMode::kShadow;
      state.running = true;
      return {snapshot_of(state)};
    }
    CommandOutcome operator()(CommandBody::Stop&) {
      // Stop clears the mode too. Shutdown leaves it, and `serve` returns before the state is read
      // again.
      state.mode.reset();
      state.running = false;
      return {body::Stopped{}};
    }
    CommandOutcome operator()(CommandBody::GetSnapshot&) { return {snapshot_of(state)}; }
    CommandOutcome operator()(CommandBody::Shutdown&) {
      state.running = false;
      return {body::Stopped{}, true};
    }
  };
  return std::visit(Handler{state, command.generation, engine_token}, body);
}

// `frame` must already begin with kFrameHeaderBytes spare bytes, or the subtraction wraps. The
// length is filled in here because it is known only once the JSON is complete.
Result<void, IoError> write_response_frame(StandardOutput& out, std::string& frame) {
  const std::size_t json_bytes = frame.size() - kFrameHeaderBytes;
  if (json_bytes > MAX_FRAME_BYTES) {
    return fail(IoError::custom(IoErrorKind::kOther, protocol::FrameError::too_large()));
  }
  const auto length = static_cast<std::uint32_t>(json_bytes);
  // Big-endian, as the decoder reads it: 300 bytes of JSON give 0, 0, 1, 44.
  frame[0] = static_cast<char>(length >> 24);
  frame[1] = static_cast<char>((length >> 16) & 0xFF);
  frame[2] = static_cast<char>((length >> 8) & 0xFF);
  frame[3] = static_cast<char>(length & 0xFF);
  return out.write_all(frame);
}

Result<void, IoError> serve(std::string_view engine_token, StandardInput& in, StandardOutput& out) {
  protocol::Decoder decoder;
  EngineState state;
  std::vector<char> buffer(READ_CHUNK_BYTES, '\0');
  // Kept from read to read: the list of the chunk's commands.
  std::vector<Command> commands;
  // Kept from answer to answer, so that its room is reused: the frame being
  // written.
  std::string frame;
  for (;;) {
    auto read = in.read(buffer.data(), buffer.size());
    if (!read) return fail(std::move(read).error());
    // End of input is a normal finish, even if the decoder still holds part of a frame.
    if (*read == 0) return {};
    auto decoded = decoder.push(std::string_view(buffer.data(), *read), commands);
    // Commands decoded before a bad frame in the same chunk are not run either, because `push`
    // empties the list on failure.
    if (!decoded) return fail(std::move(decoded).error().to_io_error());
    for (Command& command : commands) {
      CommandOutcome outcome = handle_command(state, command, engine_token);
      frame.assign(kFrameHeaderBytes, '\0');
      encode_response({std::move(command.requestId), command.generation, std::move(outcome.body)},
                      frame);
      auto written = write_response_frame(out, frame);
      if (!written) return written;
      // Checked after the write so that the shutdown is answered; later commands of the chunk are
      // dropped.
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
