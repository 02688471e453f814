// The output unit playing into the virtual microphone of the loaded
// DortaluneAudio plug-in, and recording clients reading it back from the
// device's input stream.
#include "sim/recording_client.h"

#include <gtest/gtest.h>

#include <vector>

#include "hal_unit.h"
#include "sim/output_unit.h"
#include "sim/plugin_host.h"

namespace sim {
namespace {

// Plays a counting signal: sample n of the unit's life is `0.001 * (n + 1)`,
// with every 100th sample 1.5 (which the device's output volume step limits
// to 1.0).
struct Source {
  std::vector<float> played;
};

float sampleAt(size_t n) {
  return n % 100 == 99 ? 1.5f : 0.001f * static_cast<float>(n % 997 + 1);
}

OSStatus play(void* context, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32,
              UInt32 frames, AudioBufferList* list) {
  auto* source = static_cast<Source*>(context);
  auto* out = static_cast<float*>(list->mBuffers[0].mData);
  for (UInt32 i = 0; i < frames; ++i) {
    out[i] = sampleAt(source->played.size());
    source->played.push_back(out[i]);
  }
  return noErr;
}

class RecordingClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetOutputUnitPacing(UnitPacing::kManual);
    auto found = SharedPluginHost().FindDeviceByUID("com.dortalune.audio.virtualmic");
    ASSERT_TRUE(found.has_value()) << "the DortaluneAudio plug-in is not loaded";
    mic = *found;
    unit = testing::MakeInitializedUnit(mic, play, &source);
    ASSERT_NE(unit, nullptr);
  }
  void TearDown() override {
    if (unit != nullptr) AudioComponentInstanceDispose(unit);
    SetOutputUnitPacing(UnitPacing::kRealTime);
  }

  std::vector<float> expectedFromMic(size_t from, size_t count) const {
    std::vector<float> expected(source.played.begin() + static_cast<std::ptrdiff_t>(from),
                                source.played.begin() + static_cast<std::ptrdiff_t>(from + count));
    for (float& sample : expected) sample = std::min(sample, 1.0f);
    return expected;
  }

  AudioObjectID mic = kAudioObjectUnknown;
  AudioUnit unit = nullptr;
  Source source;
};

TEST_F(RecordingClientTest, RecordsWhatTheUnitPlaysSampleForSample) {
  auto first = RecordingClient::Open(mic);
  auto second = RecordingClient::Open(mic);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  ASSERT_EQ(AudioOutputUnitStart(unit), noErr);
  for (UInt32 frames : {512u, 512u, 256u, 1024u}) ASSERT_EQ(StepStartedOutputUnits(frames), 1u);
  const std::vector<float> recorded = first->Take();
  EXPECT_EQ(recorded, expectedFromMic(0, 2304));
  EXPECT_EQ(second->Take(), recorded);
  EXPECT_TRUE(first->Take().empty());

  // A client that leaves misses what follows; the others go on.
  second.reset();
  ASSERT_EQ(StepStartedOutputUnits(128), 1u);
  EXPECT_EQ(first->Take(), expectedFromMic(2304, 128));
}

TEST_F(RecordingClientTest, NothingIsRecordedWhileTheUnitIsStopped) {
  auto client = RecordingClient::Open(mic);
  ASSERT_NE(client, nullptr);
  ASSERT_EQ(AudioOutputUnitStart(unit), noErr);
  ASSERT_EQ(StepStartedOutputUnits(64), 1u);
  ASSERT_EQ(AudioOutputUnitStop(unit), noErr);
  EXPECT_EQ(StepStartedOutputUnits(64), 0u);
  EXPECT_EQ(client->Take().size(), 64u);
}

TEST_F(RecordingClientTest, OnlyPlugInDevicesWithAnInputCanBeRecorded) {
  EXPECT_EQ(RecordingClient::Open(4242), nullptr);
  EXPECT_EQ(RecordingClient::Open(kAudioObjectUnknown), nullptr);
}

}  // namespace
}  // namespace sim
