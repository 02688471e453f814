// The whole road of the audio: PCM packets written to the built sink reach a
// recording client of "Kelvarine Virtual Mic" in the sink's simulated audio
// system, through the output unit, the audio server's mix processing, the
// driver's ring and the input stream.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "pcm_stream.h"
#include "testing/subprocess.h"

namespace {

using kd::testing::ProcessOptions;
using kd::testing::ProcessResult;
using kd::testing::Subprocess;

std::vector<float> readSamples(const std::string& path) {
  const std::string bytes = dortalune::testing::fileBytes(path);
  std::vector<float> samples(bytes.size() / sizeof(float));
  // Nothing recorded yet: no copy, as memcpy may not be given a null target.
  if (!samples.empty()) std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
  return samples;
}

// Non-zero samples of one sign, so that a block can be found in the
// recording.
std::vector<float> signal(size_t frames, float sign) {
  std::vector<float> samples(frames);
  for (size_t i = 0; i < frames; ++i) {
    samples[i] = sign * (0.05f + 0.9f * std::fabs(std::sin(0.001f * static_cast<float>(i))));
  }
  return samples;
}

// Where `block` starts in `recording`, or npos.
size_t find(const std::vector<float>& recording, const std::vector<float>& block) {
  for (size_t at = 0; at + block.size() <= recording.size(); ++at) {
    if (recording[at] == block[0] && recording[at + 1] == block[1]) return at;
  }
  return std::string::npos;
}

// The recording once it holds `block` whole. The recording client writes each
// cycle as the sink's render thread plays it, so this waits for the audio to
// have gone round, however slowly the machine runs; the bound only keeps a
// broken build from hanging the suite.
std::vector<float> waitForBlock(const std::string& path, const std::vector<float>& block) {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  for (;;) {
    std::vector<float> recording = readSamples(path);
    const size_t at = find(recording, block);
    if (at != std::string::npos && at + block.size() <= recording.size()) return recording;
    if (std::chrono::steady_clock::now() > giveUp) return recording;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

TEST(SinkRoadTest, PacketsReachTheVirtualMicSampleForSample) {
  char path[] = "/tmp/sink-road-XXXXXX";
  const int fd = ::mkstemp(path);
  ASSERT_GE(fd, 0);
  ::close(fd);

  ProcessOptions options;
  options.env["DORTALUNE_SIM_RECORD_FILE"] = path;
  Subprocess sink(SINK_BIN, options);
  ASSERT_EQ(sink.ReadStdoutLine(), "READY com.dortalune.audio.virtualmic\n");

  // Each block goes into the empty ring whole, and the next only once the
  // first has come back out of the microphone, so none is cut by silence or
  // dropped, whatever the render thread's pace.
  std::vector<float> first = signal(4800, 1.0f);
  first[100] = 1.5f;    // limited to 1.0 by the output stream's volume step
  first[101] = -3.0f;   // and to -1.0
  first[102] = 1.0f;    // passes as it is
  first[103] = -1e-7f;  // tiny values pass unchanged
  std::vector<float> expectedFirst = first;
  expectedFirst[100] = 1.0f;
  expectedFirst[101] = -1.0f;
  const std::vector<float> second = signal(2400, -1.0f);

  ASSERT_TRUE(sink.Write(dortalune::testing::packetBytes(first)));
  waitForBlock(path, expectedFirst);
  ASSERT_TRUE(sink.Write(dortalune::testing::packetBytes(second)));
  const std::vector<float> recording = waitForBlock(path, second);
  const ProcessResult result = sink.Finish();
  std::remove(path);
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.err, "");

  const std::vector<float>* const blocks[] = {&expectedFirst, &second};
  size_t end = 0;
  for (const std::vector<float>* block : blocks) {
    const size_t at = find(recording, *block);
    ASSERT_NE(at, std::string::npos) << "block of " << block->size() << " not recorded";
    ASSERT_LE(at + block->size(), recording.size());
    EXPECT_GE(at, end) << "the blocks came back out of order";
    for (size_t i = 0; i < block->size(); ++i) {
      ASSERT_EQ(recording[at + i], (*block)[i])
          << "sample " << i << " of a block of " << block->size();
    }
    // Silence around the block: nothing else was played.
    if (at > 0) {
      EXPECT_EQ(recording[at - 1], 0.0f);
    }
    if (at + block->size() < recording.size()) {
      EXPECT_EQ(recording[at + block->size()], 0.0f);
    }
    end = at + block->size();
  }
}

}  // namespace
