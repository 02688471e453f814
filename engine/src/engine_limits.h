// Fixed limits and figures of the engine and its control protocol.
#ifndef KELVARINE_ENGINE_LIMITS_H_
#define KELVARINE_ENGINE_LIMITS_H_

#include <cstddef>
#include <cstdint>

namespace kelvarine {

// Accepted lengths of the private engine token, in bytes, both inclusive.
inline constexpr std::size_t MIN_TOKEN_BYTES = 32;
inline constexpr std::size_t MAX_TOKEN_BYTES = 256;
// Size of the one read buffer, and the most bytes asked of one read.
inline constexpr std::size_t READ_CHUNK_BYTES = 8192;
// Most JSON bytes in a control frame, in either direction (the limit itself
// is allowed).
inline constexpr std::size_t MAX_FRAME_BYTES = 1048576;
// The only protocol version spoken; written in every response.
inline constexpr std::uint32_t PROTOCOL_VERSION = 1;
// Reported to the peer in every "ready"; nothing enforces it.
inline constexpr std::uint8_t MAX_INPUTS = 8;
// Reported to the peer in every "ready"; graph validation enforces it.
inline constexpr std::uint8_t MAX_PUBLISHED_ENDPOINTS = 4;

}  // namespace kelvarine

#endif  // KELVARINE_ENGINE_LIMITS_H_
