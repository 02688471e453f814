// The engine's standard streams, as the program relies on them.
//
// `prepare_standard_streams` runs once before anything else: a standard
// descriptor that is not open is opened on the null device, and the
// broken-pipe signal is ignored, so a peer that closes our output makes the
// next write fail instead of killing the process.
//
// `StandardInput` and `StandardOutput` are the held streams: the program makes
// one of each and nothing else in the process touches descriptors 0 and 1.
// Failures are returned as the errno value of the failing call.
#ifndef KELVARINE_STANDARD_STREAMS_H_
#define KELVARINE_STANDARD_STREAMS_H_

#include <cstddef>
#include <string_view>

namespace kelvarine {

void prepare_standard_streams();

// The outcome of one read: `bytes` read (0 at end of input) when `error` is
// 0, otherwise the errno of the failed read.
struct ReadOutcome {
  std::size_t bytes = 0;
  int error = 0;
};

class StandardInput {
 public:
  // One read of up to `size` bytes. A descriptor that is not open reads as
  // ended; an interrupted read is a failure.
  ReadOutcome read(char* buffer, std::size_t size);
};

class StandardOutput {
 public:
  // Hands every byte to the system, continuing partial writes and repeating
  // interrupted ones. Returns 0, or the errno of the failing write; a write
  // that accepts no bytes fails with `kWriteZero`. A descriptor that is not
  // open takes everything without error.
  int write_all(std::string_view bytes);
  // Nothing is held back in this process, so there is nothing to hand over;
  // kept so that every frame is written and then flushed.
  int flush() { return 0; }
};

// Marks a write that accepted no bytes (not an errno value).
inline constexpr int kWriteZero = -1;

}  // namespace kelvarine

#endif  // KELVARINE_STANDARD_STREAMS_H_
