/*
 * Drives PcmReader from an in-memory byte source that returns short reads, then checks the two
 * conversions from raw bytes: a header to a frame count and a payload to float samples.
 * ScriptedSource keeps its position and a log of the sizes asked for, so the tests can check both
 * the bytes returned and how the reader fetched them. Each reader works on a source declared
 * before it, which therefore outlives it.
 */
#include "sink/pcm_reader.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace dortalune {
namespace {

// Hands out `bytes` in pieces of at most `piece` bytes and records how many
// bytes each read asked for.
class ScriptedSource final : public ByteSource {
 public:
  ScriptedSource(std::string bytes, std::size_t piece) : bytes_(std::move(bytes)), piece_(piece) {}
  // Returns the least of the request, the piece size and what is left, so it gives 0 once the
  // bytes run out; the reader has to take that as the end of input.
  std::size_t read(std::byte* destination, std::size_t max) override {
    asks.push_back(max);
    std::size_t n = std::min({max, piece_, bytes_.size() - offset_});
    for (std::size_t i = 0; i < n; ++i) destination[i] = std::byte(bytes_[offset_ + i]);
    offset_ += n;
    return n;
  }
  std::size_t consumed() const { return offset_; }
  std::vector<std::size_t> asks;

 private:
  std::string bytes_;
  std::size_t piece_;
  std::size_t offset_ = 0;
};

std::string text(std::span<const std::byte> bytes) {
  std::string s;
  for (auto b : bytes) s.push_back(static_cast<char>(b));
  return s;
}

// The source must stand at exactly 4 bytes after the first field. A reader that fetched ahead
// would pass the text checks but fail on consumed() or on the sizes asked for.
TEST(PcmReaderTest, ReadExactlyTakesOnlyWhatTheFieldNeeds) {
  for (std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{100}}) {
    ScriptedSource source("abcdefghij", piece);
    PcmReader reader(source);
    auto first = reader.readExactly(4);
    ASSERT_TRUE(first.has_value()) << piece;
    EXPECT_EQ(text(*first), "abcd");
    EXPECT_EQ(source.consumed(), 4u) << piece;
    for (auto ask : source.asks) EXPECT_LE(ask, 4u);
    auto second = reader.readExactly(6);
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(text(*second), "efghij");
  }
}

TEST(PcmReaderTest, AsksForExactlyTheMissingBytes) {
  ScriptedSource source("0123456789", 3);
  PcmReader reader(source);
  ASSERT_TRUE(reader.readExactly(10).has_value());
  // Each read brings at most 3 bytes, and the next request shrinks by what arrived: 10, then 7, 4
  // and 1.
  EXPECT_EQ(source.asks, (std::vector<std::size_t>{10, 7, 4, 1}));
}

// Three bytes arrive before the source ends, and the partial field is not handed out. An empty
// source gives the same result.
TEST(PcmReaderTest, EndOfInputBeforeTheFieldIsWholeGivesNothing) {
  ScriptedSource source("abc", 1);
  PcmReader reader(source);
  EXPECT_FALSE(reader.readExactly(4).has_value());
  ScriptedSource empty("", 1);
  PcmReader emptyReader(empty);
  EXPECT_FALSE(emptyReader.readExactly(1).has_value());
}

// A count of zero or less succeeds with an empty field and never touches the source. The smallest
// int64 is included because it has no positive counterpart, so code that negates it would
// overflow.
TEST(PcmReaderTest, NonPositiveCountReadsNothing) {
  for (std::int64_t n :
       {std::int64_t{0}, std::int64_t{-1}, std::numeric_limits<std::int64_t>::min()}) {
    ScriptedSource source("abc", 1);
    PcmReader reader(source);
    auto bytes = reader.readExactly(n);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_TRUE(bytes->empty());
    EXPECT_TRUE(source.asks.empty());
  }
}

TEST(PcmReaderTest, FramesFromHeader) {
  // Lengths are passed explicitly because the literals contain zero bytes. The count is
  // little-endian and unsigned: C0 12 00 00 is 192 + 18 * 256 = 4800, and four FF bytes give
  // 4294967295 rather than -1. Input that is not 4 bytes long gives 0.
  const std::vector<std::pair<std::string, std::int64_t>> cases = {
      {std::string("\x01\x00\x00\x00", 4), 1},
      {std::string("\xC0\x12\x00\x00", 4), 4800},
      {std::string("\xC1\x12\x00\x00", 4), 4801},
      {std::string("\x00\x00\x00\x00", 4), 0},
      {std::string("\xFF\xFF\xFF\xFF", 4), 4294967295},
      {std::string("\x00\x00\x00\x80", 4), 2147483648},
      {std::string("\x01\x00\x00", 3), 0},
      {std::string("\x01\x00\x00\x00\x00", 5), 0},
      {std::string(), 0},
  };
  for (const auto& [bytes, frames] : cases) {
    std::vector<std::byte> raw;
    for (char c : bytes) raw.push_back(std::byte(static_cast<unsigned char>(c)));
    EXPECT_EQ(framesFromHeader(raw), frames);
  }
}

TEST(PcmReaderTest, SamplesPassBitForBit) {
  const std::vector<std::uint32_t> bits = {
      0x3F800000u,  // 1.0
      0xBF000000u,  // -0.5
      0x7FC00001u,  // a NaN with payload
      0x7F800000u,  // +inf
      0x80000000u,  // -0.0
      0x00000001u,  // smallest subnormal
      0x40200000u,  // 2.5
  };
  std::vector<std::byte> payload;
  for (auto b : bits) {
    // Least significant byte first, so 0x3F800000 becomes 00 00 80 3F.
    for (int i = 0; i < 4; ++i) payload.push_back(std::byte((b >> (8 * i)) & 0xFF));
  }
  std::vector<float> samples;
  samplesFromPayload(payload, samples);
  ASSERT_EQ(samples.size(), bits.size());
  for (std::size_t i = 0; i < bits.size(); ++i) {
    // Bit patterns are compared because a NaN never equals itself and -0.0 equals 0.0 as floats.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(samples[i]), bits[i]) << i;
  }
}

}  // namespace
}  // namespace dortalune
