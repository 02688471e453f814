/*
 * Turns raw bytes into packet fields: readExactly gathers one field in the reader's buffer, and
 * the two free functions decode such a view into a frame count or samples.
 */
#include "sink/pcm_reader.h"

#include <bit>
#include <cstring>

namespace dortalune {

std::optional<std::span<const std::byte>> PcmReader::readExactly(std::int64_t n) {
  if (n <= 0) return std::span<const std::byte>();
  const auto wanted = static_cast<std::size_t>(n);
  buffer_.resize(wanted);
  std::size_t held = 0;
  while (held < wanted) {
    const std::size_t got = source_.read(buffer_.data() + held, wanted - held);
    // A read of 0 ends the field even when part of it is held.
    if (got == 0) return std::nullopt;
    held += got;
  }
  return std::span<const std::byte>(buffer_.data(), wanted);
}

std::int64_t framesFromHeader(std::span<const std::byte> bytes) {
  if (bytes.size() != 4) return 0;
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    // Byte i supplies the bits from 8 * i up: E0 01 00 00 gives 0xE0 + 0x100 = 480.
    value |= static_cast<std::uint32_t>(std::to_integer<std::uint8_t>(bytes[i])) << (8 * i);
  }
  return static_cast<std::int64_t>(value);
}

void samplesFromPayload(std::span<const std::byte> payload, std::vector<float>& samples) {
  // The division rounds down, so 10 payload bytes would give 2 samples and leave 2 bytes
  // undecoded.
  const std::size_t count = payload.size() / sizeof(float);
  samples.resize(count);
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(samples.data(), payload.data(), count * sizeof(float));
  } else {
    for (std::size_t i = 0; i < count; ++i) {
      std::uint32_t bits = 0;
      for (std::size_t b = 0; b < 4; ++b) {
        bits |= static_cast<std::uint32_t>(std::to_integer<std::uint8_t>(payload[4 * i + b]))
                << (8 * b);
      }
      samples[i] = std::bit_cast<float>(bits);
    }
  }
}

}  // namespace dortalune
