// The engine's standard streams, as the program relies on them.
//
// `prepare_standard_streams` runs once before anything else: a standard
// descriptor that is not open is opened on the null device, and the
// broken-pipe signal is ignored, so a peer that closes our output makes the
// next write fail instead of killing the process.
//
// `StandardInput` and `StandardOutput` are the held streams: the program makes
// one of each and nothing else in the process touches descriptors 0 and 1.
#ifndef KELVARINE_STANDARD_STREAMS_H_
#define KELVARINE_STANDARD_STREAMS_H_

#include <cstddef>
#include <string_view>

#include "io_error.h"
#include "result.h"

namespace kelvarine {

void prepare_standard_streams();

class StandardInput {
 public:
  // One read of up to `size` bytes: the count read, 0 at end of input. A
  // descriptor that is not open reads as ended; an interrupted read is a
  // failure.
  Result<std::size_t, IoError> read(char* buffer, std::size_t size);
};

class StandardOutput {
 public:
  // Hands every byte to the system, continuing partial writes and repeating
  // interrupted ones. A write that accepts no bytes is a failure; a
  // descriptor that is not open takes everything without error. Nothing is
  // held back in this process: once this returns, the bytes are the system's.
  Result<void, IoError> write_all(std::string_view bytes);
};

}  // namespace kelvarine

#endif  // KELVARINE_STANDARD_STREAMS_H_
