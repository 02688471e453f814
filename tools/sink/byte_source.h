// Where the sink's packet stream comes from: a blocking source of bytes that
// hands out between 1 and the asked number of bytes per read and none only at
// the end of its input.
#ifndef DORTALUNE_SINK_BYTE_SOURCE_H_
#define DORTALUNE_SINK_BYTE_SOURCE_H_

#include <cstddef>

namespace dortalune {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Blocks until at least one byte is available and copies at most `max`
  // bytes into `destination`; returns 0 only at the end of input, when `max`
  // is 0, or when the source cannot be read (each source tells how to know
  // which).
  virtual std::size_t read(std::byte* destination, std::size_t max) = 0;
};

// Reads an open file descriptor (standard input in the program). An
// interrupted read is retried; any other failing read returns 0 and keeps its
// error number in `failure()`.
class FileDescriptorSource final : public ByteSource {
 public:
  explicit FileDescriptorSource(int fd) : fd_(fd) {}
  std::size_t read(std::byte* destination, std::size_t max) override;
  // The error number of the read that failed, or 0 while none has.
  int failure() const { return failure_; }

 private:
  int fd_;
  int failure_ = 0;
};

}  // namespace dortalune

#endif  // DORTALUNE_SINK_BYTE_SOURCE_H_
