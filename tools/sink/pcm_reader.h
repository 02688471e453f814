// Reads the sink's PCM packet stream field by field: a 4-byte little-endian
// frame count, then that many little-endian 32-bit float samples.
//
// No read ever asks for more bytes than the current field still needs, so the
// reader never consumes a byte of the next packet. The reader owns one buffer
// that it reuses for every field, so memory stays bounded however long the
// stream runs.
#ifndef DORTALUNE_SINK_PCM_READER_H_
#define DORTALUNE_SINK_PCM_READER_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "sink/byte_source.h"

namespace dortalune {

class PcmReader {
 public:
  explicit PcmReader(ByteSource& source) : source_(source) {}

  // Exactly `n` bytes from the source, or nothing when the input ends first
  // (the bytes read so far are dropped). An `n` of 0 or below gives the empty
  // byte string without reading. The bytes stay valid until the next call.
  std::optional<std::span<const std::byte>> readExactly(std::int64_t n);

 private:
  ByteSource& source_;
  std::vector<std::byte> buffer_;
};

// The frame count of a packet header: exactly 4 bytes read as an unsigned
// 32-bit little-endian integer (0 to 4294967295); any other length gives 0.
std::int64_t framesFromHeader(std::span<const std::byte> bytes);

// Decodes `payload` as little-endian 32-bit floats into `samples` (resized to
// the payload's length / 4), bit for bit: NaNs and infinities pass unchanged.
void samplesFromPayload(std::span<const std::byte> payload, std::vector<float>& samples);

}  // namespace dortalune

#endif  // DORTALUNE_SINK_PCM_READER_H_
