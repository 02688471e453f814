// The sink's standard input as a host application writes it, and files read
// whole, for the tests that run the built sink.
#ifndef DORTALUNE_SINK_TESTS_PCM_STREAM_H_
#define DORTALUNE_SINK_TESTS_PCM_STREAM_H_

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace dortalune::testing {

// A packet's frame count: 4 bytes, little-endian.
inline std::string headerBytes(std::uint32_t frames) {
  std::string bytes(4, '\0');
  for (size_t i = 0; i < 4; ++i) bytes[i] = static_cast<char>(frames >> (8 * i));
  return bytes;
}

// A whole packet: the count of `samples`, then each as a little-endian float.
inline std::string packetBytes(const std::vector<float>& samples) {
  std::string bytes = headerBytes(static_cast<std::uint32_t>(samples.size()));
  for (const float sample : samples) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &sample, sizeof bits);
    for (size_t i = 0; i < 4; ++i) bytes.push_back(static_cast<char>(bits >> (8 * i)));
  }
  return bytes;
}

// The bytes of the file at `path`; empty when it cannot be read.
inline std::string fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

}  // namespace dortalune::testing

#endif  // DORTALUNE_SINK_TESTS_PCM_STREAM_H_
