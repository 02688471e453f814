// The life of the kelvarine-engine process: take the private token, then
// answer every command read from standard input, in order, with exactly one
// response frame each, flushed before the next command is handled.
//
// `run_engine` returns success when standard input ends (a partial frame
// still buffered is dropped) or once "shutdown" has been answered, and one
// I/O error on anything fatal: a bad token, a failed read, a frame that
// cannot be decoded (nothing of that read is answered), a response too large
// to frame, or a failed write. `engine_main` turns that into the exit status
// and the one "Error: " line on standard error.
#ifndef KELVARINE_ENGINE_PROGRAM_H_
#define KELVARINE_ENGINE_PROGRAM_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "command.h"
#include "engine_state.h"
#include "io_error.h"
#include "response.h"
#include "result.h"
#include "standard_streams.h"

namespace kelvarine {

struct CommandOutcome {
  ResponseBody body;
  bool stop = false;  // true only for "shutdown": end once the answer is out
};

// Answers one command against the state. The authentication gate comes
// first: until a "hello" with the engine token, everything but "hello" is
// answered "hello-required". The command's graph, if any, is consumed.
CommandOutcome handle_command(EngineState& state, Command& command, std::string_view engine_token);

// The bytes of the big-endian length in front of each frame's JSON text.
inline constexpr std::size_t kFrameHeaderBytes = 4;

// Writes one response frame: `frame` holds kFrameHeaderBytes bytes of room
// for the length, then the JSON text. The room is filled in and the whole
// buffer handed to the system at once (nothing is held back in this process,
// so it is flushed once written). JSON above MAX_FRAME_BYTES is not written
// at all and fails with TooLarge, of kind other.
Result<void, IoError> write_response_frame(StandardOutput& out, std::string& frame);

// The read loop with the held streams, from an empty decoder and the initial
// state.
Result<void, IoError> serve(std::string_view engine_token, StandardInput& in, StandardOutput& out);

// Token check, then the read loop.
Result<void, IoError> run_engine();

// The process entry: prepares the standard streams, runs the engine and
// gives the exit status, 0 on success and 1 after writing "Error: ", the
// error's debug form and a newline to standard error.
int engine_main();

}  // namespace kelvarine

#endif  // KELVARINE_ENGINE_PROGRAM_H_
