// The sink against the simulated audio system: setting up step by step, the
// failure of each step and the teardown it causes, and rendering.
#include "sink/dortalune_sink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "sim/hardware.h"
#include "sim/output_unit.h"

namespace dortalune {
namespace {

using sim::StringAnswer;
using sim::ToolboxCall;

// The device IDs that units took as their current device, in order.
std::vector<AudioObjectID> currentDevices() {
  std::vector<AudioObjectID> devices;
  for (const std::string& entry : sim::ToolboxJournal()) {
    const auto equals = entry.find(" = ");
    // Only entries for a setting the unit took have both the "device #" start and the " = "; the
    // ID follows those three characters, so "device #3 = 41" yields 41.
    if (entry.rfind("device #", 0) == 0 && equals != std::string::npos) {
      devices.push_back(static_cast<AudioObjectID>(std::stoul(entry.substr(equals + 3))));
    }
  }
  return devices;
}

// Gives each test a simulated system with one known device, "test.speaker", and an output unit
// that runs cycles only when the test steps it. That makes the counters exact: no render happens
// behind the test's back.
class SinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sim::Reset();
    sim::ShowPluginDevices(false);
    sim::ClearToolboxFaults();
    sim::ClearToolboxJournal();
    sim::SetOutputUnitPacing(sim::UnitPacing::kManual);
    speaker = sim::AddDevice({kAudioObjectUnknown, StringAnswer::Text("Test Speaker"),
                              StringAnswer::Text("test.speaker")});
  }
  // The simulation is configured through free functions rather than objects owned by the fixture,
  // so its faults and pacing are put back here to keep them from reaching later tests.
  void TearDown() override {
    sim::ClearToolboxFaults();
    sim::Reset();
    sim::SetOutputUnitPacing(sim::UnitPacing::kRealTime);
  }

  // Returns null after recording a failure, because a fatal ASSERT cannot be used in a function
  // that returns a value. Callers therefore check for null before they use the sink.
  std::unique_ptr<DortaluneSink> makeSink() {
    auto created = DortaluneSink::create("test.speaker");
    EXPECT_TRUE(created.ok()) << created.error().errorDescription();
    return created.ok() ? std::move(created).value() : nullptr;
  }

  AudioObjectID speaker = kAudioObjectUnknown;
};

// The journal of a sink set up without a fault: each call, and after each
// setting the unit took, the setting itself ("<setting> = <value>").
std::vector<std::string> setUpJournal(AudioObjectID device) {
  // Order matters: the success test compares the whole list, and the failure test cuts it after a
  // chosen entry. Looking up the device leaves no entry of its own, so a failed lookup ends at
  // "input = 0". Only the device ID varies.
  return {"new",
          "enable-io-output",
          "output = 1",
          "enable-io-input",
          "input = 0",
          "current-device",
          "device = " + std::to_string(device),
          "stream-format",
          "format = 48000 lpcm 9 4 1 4 1 32 0",
          "render-callback",
          "initialize",
          "start"};
}

// Expected in full after every failure that comes once a unit exists, even when the unit was not
// yet initialized or started.
const std::vector<std::string> kTeardown = {"stop", "uninitialize", "dispose"};

// The journal with unit numbers dropped.
std::vector<std::string> journalEntries() {
  // Cuts from " #" up to the next space or the end: "device #3 = 41" becomes "device = 41" and
  // "stop #3" becomes "stop". Every entry must carry a unit number; without one, erase would get
  // npos as its position and throw.
  std::vector<std::string> entries;
  for (std::string entry : sim::ToolboxJournal()) {
    const size_t number = entry.find(" #");
    const size_t end = entry.find(' ', number + 2);
    entry.erase(number, end == std::string::npos ? std::string::npos : end - number);
    entries.push_back(entry);
  }
  return entries;
}

TEST_F(SinkTest, SetsUpInOrderAndTearsDownInOrder) {
  // Live units are compared with a starting count rather than with zero, so units left by other
  // tests do not matter.
  const size_t liveBefore = sim::LiveOutputUnits();
  {
    auto sink = makeSink();
    ASSERT_NE(sink, nullptr);
    EXPECT_EQ(journalEntries(), setUpJournal(speaker));
    EXPECT_EQ(sim::LiveOutputUnits(), liveBefore + 1);
    // Cleared while the sink is still alive, so that what the journal holds after the closing
    // brace comes from the destructor alone.
    sim::ClearToolboxJournal();
  }
  EXPECT_EQ(journalEntries(), kTeardown);
  EXPECT_EQ(sim::LiveOutputUnits(), liveBefore);
}

// One row of the failure table: what is made to go wrong, the UID asked for, and the exact error
// text and journal that must result.
struct SetUpFailure {
  std::string name;
  std::vector<sim::ToolboxFault> faults;
  // The two device list queries get their failures here, apart from the faults above; 0 lets a
  // query succeed.
  OSStatus listSizeStatus;
  OSStatus listDataStatus;
  std::string uid;
  std::string text;
  // The last journal entry of setting up before the teardown; empty when no
  // unit was made.
  std::string reached;
};

TEST_F(SinkTest, EachFailingStepGivesItsErrorAndTearsDown) {
  const std::string uid = "test.speaker";
  // Some rows fix less obvious rules. Creation that reports status 0 but yields no unit is still
  // an error. A failed size query is always reported as -1, so 2003332927 does not show, while the
  // data query's -7 passes through. In the last row start fails with 5 and the teardown calls with
  // 6, 7 and 8, and the text must still name 5.
  const std::vector<SetUpFailure> cases = {
      {"no component",
       {{ToolboxCall::kFind, 0}},
       0,
       0,
       uid,
       "AVAudioEngine did not expose an output audio unit.",
       ""},
      {"create fails",
       {{ToolboxCall::kNew, -50}},
       0,
       0,
       uid,
       "Creating CoreAudio output unit failed with CoreAudio status -50.",
       ""},
      {"create gives no unit",
       {{ToolboxCall::kNew, 0}},
       0,
       0,
       uid,
       "Creating CoreAudio output unit failed with CoreAudio status 0.",
       ""},
      {"enable output",
       {{ToolboxCall::kEnableIOOutput, -10879}},
       0,
       0,
       uid,
       "Enabling output failed with CoreAudio status -10879.",
       "enable-io-output"},
      {"disable input",
       {{ToolboxCall::kEnableIOInput, 1852797029}},
       0,
       0,
       uid,
       "Disabling input failed with CoreAudio status 1852797029.",
       "enable-io-input"},
      {"list size, whatever its status",
       {},
       2003332927,
       0,
       uid,
       "Reading CoreAudio device list size failed with CoreAudio status -1.",
       "input = 0"},
      {"list size with -1 itself",
       {},
       -1,
       0,
       uid,
       "Reading CoreAudio device list size failed with CoreAudio status -1.",
       "input = 0"},
      {"list data",
       {},
       0,
       -7,
       uid,
       "Reading CoreAudio device list failed with CoreAudio status -7.",
       "input = 0"},
      {"no such device",
       {},
       0,
       0,
       "no.such.uid",
       "CoreAudio device not found: no.such.uid",
       "input = 0"},
      {"UID is compared whole",
       {},
       0,
       0,
       uid + " ",
       "CoreAudio device not found: test.speaker ",
       "input = 0"},
      {"select device",
       {{ToolboxCall::kCurrentDevice, -10851}},
       0,
       0,
       uid,
       "Selecting Kelvarine Virtual Mic output failed with CoreAudio status -10851.",
       "current-device"},
      {"stream format",
       {{ToolboxCall::kStreamFormat, -10868}},
       0,
       0,
       uid,
       "Setting output stream format failed with CoreAudio status -10868.",
       "stream-format"},
      {"render callback",
       {{ToolboxCall::kRenderCallback, -10877}},
       0,
       0,
       uid,
       "Installing output render callback failed with CoreAudio status -10877.",
       "render-callback"},
      {"initialize",
       {{ToolboxCall::kInitialize, -10867}},
       0,
       0,
       uid,
       "Initializing output unit failed with CoreAudio status -10867.",
       "initialize"},
      {"start",
       {{ToolboxCall::kStart, 560227702}},
       0,
       0,
       uid,
       "Starting output unit failed with CoreAudio status 560227702.",
       "start"},
      {"failing teardown calls are ignored",
       {{ToolboxCall::kStart, 5},
        {ToolboxCall::kStop, 6},
        {ToolboxCall::kUninitialize, 7},
        {ToolboxCall::kDispose, 8}},
       0,
       0,
       uid,
       "Starting output unit failed with CoreAudio status 5.",
       "start"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sim::ClearToolboxJournal();
    sim::SetToolboxFaults(c.faults);
    sim::SetDeviceListSizeStatus(c.listSizeStatus);
    sim::SetDeviceListDataStatus(c.listDataStatus);
    // Taken anew for each row, since a row whose dispose fails leaves a unit behind and raises the
    // count for good.
    const size_t liveBefore = sim::LiveOutputUnits();
    auto created = DortaluneSink::create(c.uid);
    ASSERT_FALSE(created.ok());
    EXPECT_EQ(created.error().errorDescription(), c.text);
    // Stays empty when no unit was made: nothing was set up, so nothing may be torn down.
    std::vector<std::string> expected;
    if (!c.reached.empty()) {
      const std::vector<std::string> setUp = setUpJournal(speaker);
      const auto last = std::find(setUp.begin(), setUp.end(), c.reached);
      // Catches a row whose entry is not in the set-up list, before last + 1 would step past the
      // end.
      ASSERT_NE(last, setUp.end());
      // Keeps the list up to and including the failed call. For "enable-io-input" that is four
      // entries, without "input = 0" because the unit did not take the setting; the teardown then
      // makes seven.
      expected.assign(setUp.begin(), last + 1);
      expected.insert(expected.end(), kTeardown.begin(), kTeardown.end());
    }
    EXPECT_EQ(journalEntries(), expected);
    // Only a dispose that was made to fail leaves the unit behind.
    const bool disposeFails =
        std::any_of(c.faults.begin(), c.faults.end(),
                    [](const sim::ToolboxFault& f) { return f.call == ToolboxCall::kDispose; });
    EXPECT_EQ(sim::LiveOutputUnits(), liveBefore + (disposeFails ? 1 : 0));
    sim::ClearToolboxFaults();
    sim::SetDeviceListSizeStatus(0);
    sim::SetDeviceListDataStatus(0);
  }
}

// Both added devices answer with the same UID. The lookup must take the one listed first and stop
// there, which the recorded calls prove by holding none for the second device.
TEST_F(SinkTest, FirstOfTwoDevicesWithTheUIDIsUsed) {
  const AudioObjectID first = sim::AddDevice(
      {kAudioObjectUnknown, StringAnswer::Text("One"), StringAnswer::Text("shared.uid")});
  const AudioObjectID second = sim::AddDevice(
      {kAudioObjectUnknown, StringAnswer::Text("Two"), StringAnswer::Text("shared.uid")});
  sim::RecordCalls(true);
  auto created = DortaluneSink::create("shared.uid");
  ASSERT_TRUE(created.ok());
  EXPECT_EQ(currentDevices(), std::vector<AudioObjectID>{first});
  for (const auto& call : sim::RecordedCalls()) {
    EXPECT_NE(call.object, second) << "a device after the match was read";
  }
}

// The two bad devices are added ahead of the wanted one, so the lookup has to get past a failed
// UID read and an answer without a string. Neither may end the set-up with an error.
TEST_F(SinkTest, DevicesWithoutAReadableUIDAreSkipped) {
  sim::AddDevice({kAudioObjectUnknown, StringAnswer::Text("Broken"), StringAnswer::Fails()});
  sim::AddDevice({kAudioObjectUnknown, StringAnswer::Text("Silent"), StringAnswer::NoString()});
  const AudioObjectID wanted = sim::AddDevice(
      {kAudioObjectUnknown, StringAnswer::Text("Wanted"), StringAnswer::Text("wanted.uid")});
  auto created = DortaluneSink::create("wanted.uid");
  ASSERT_TRUE(created.ok()) << created.error().errorDescription();
  EXPECT_EQ(currentDevices(), std::vector<AudioObjectID>{wanted});
}

TEST_F(SinkTest, EmptyEntriesOfAShrunkListAreSkipped) {
  // The size query promises one entry more than the data query delivers. The unfilled entry must
  // count as no device, so the result is "not found" and not a failed list read.
  sim::SetDeviceListChange(-1);  // the speaker goes between the two queries
  auto created = DortaluneSink::create("test.speaker");
  ASSERT_FALSE(created.ok());
  EXPECT_EQ(created.error().errorDescription(), "CoreAudio device not found: test.speaker");
}

TEST_F(SinkTest, UIDsMatchUnderCanonicalEquivalence) {
  // The device spells the accented letter as one code point (C3 A9), the request as a plain e plus
  // a combining accent (CC 81). Comparing bytes would miss this match.
  const AudioObjectID accented = sim::AddDevice(
      {kAudioObjectUnknown, StringAnswer::Text("Caf\xC3\xA9"), StringAnswer::Text("caf\xC3\xA9")});
  auto created = DortaluneSink::create("cafe\xCC\x81");
  ASSERT_TRUE(created.ok()) << created.error().errorDescription();
  EXPECT_EQ(currentDevices(), std::vector<AudioObjectID>{accented});
}

// Buffers with a sentinel in every byte, so that untouched bytes show.
struct Buffers {
  explicit Buffers(std::vector<UInt32> sizes) {
    storage.resize(sizes.size());
    // AudioBufferList declares room for a single AudioBuffer at its end, so a longer list needs
    // raw memory of a computed size. The destructor releases it the same way.
    list = static_cast<AudioBufferList*>(
        ::operator new(sizeof(AudioBufferList) + sizes.size() * sizeof(AudioBuffer)));
    list->mNumberBuffers = static_cast<UInt32>(sizes.size());
    for (size_t i = 0; i < sizes.size(); ++i) {
      // One float more than the whole samples that fit: 11 bytes give 2 + 1 = 3 floats, which
      // cover the partial sample, and 2048 bytes give 513, the last one showing any write past the
      // end. A size of 0 still gets a valid pointer.
      storage[i].assign(sizes[i] / 4 + 1, kSentinel);
      // The buffer points into storage, so the vectors must not be resized once the list is built.
      list->mBuffers[i] = {1, sizes[i], storage[i].data()};
    }
  }
  ~Buffers() { ::operator delete(list); }
  float at(size_t buffer, size_t i) const { return storage[buffer][i]; }

  // Differs from silence and from every ramp value, as the ramps start at 0 or 1 and rise.
  static constexpr float kSentinel = -123.0f;
  std::vector<std::vector<float>> storage;
  AudioBufferList* list;
};

// Each sample's value tells its position, so a shifted or repeated sample shows. Whole numbers of
// this size are exact in a float, which allows comparison with ==. Starting at 1 keeps the first
// sample apart from silence.
std::vector<float> ramp(size_t n, float from) {
  std::vector<float> samples(n);
  for (size_t i = 0; i < n; ++i) samples[i] = from + static_cast<float>(i);
  return samples;
}

// The expected frames are the smaller of frameCount and the first buffer's whole samples: 1024
// bytes hold 256 samples, so a request for 512 takes 256, and 11 bytes hold 2.
struct RenderCase {
  std::string name;
  std::vector<UInt32> bufferBytes;
  std::int64_t frameCount;
  size_t framesFromRing;  // of the first buffer; 0: nothing written at all
};

TEST_F(SinkTest, RenderFillsTheFirstBufferAndSilencesTheOthers) {
  const std::vector<RenderCase> cases = {
      {"512 frames into 2048 bytes", {2048}, 512, 512},
      {"512 frames into 1024 bytes", {1024}, 512, 256},
      {"room for 2.75 frames", {11}, 512, 2},
      {"frame count 0", {2048}, 0, 0},
      {"negative frame count", {2048}, -5, 0},
      {"first buffer under 4 bytes", {3}, 512, 0},
      {"two buffers, 256 frames", {2048, 2048}, 256, 256},
      {"second buffer smaller", {2048, 100}, 256, 256},
      {"three buffers", {1024, 2048, 0}, 512, 256},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto sink = makeSink();
    ASSERT_NE(sink, nullptr);
    // The 600 samples exceed what any row takes, so no underrun can occur; a row that takes 256
    // leaves 344 pending.
    sink->enqueue(ramp(600, 1.0f));
    Buffers buffers(c.bufferBytes);
    EXPECT_EQ(sink->render(c.frameCount, buffers.list), 0);
    const SinkStats stats = sink->stats();
    EXPECT_EQ(stats.renderedFrames, c.framesFromRing);
    EXPECT_EQ(stats.pendingFrames, 600 - static_cast<std::int64_t>(c.framesFromRing));
    EXPECT_EQ(stats.underrunFrames, 0u);
    for (size_t i = 0; i < buffers.storage[0].size(); ++i) {
      const float expected =
          i < c.framesFromRing ? 1.0f + static_cast<float>(i) : Buffers::kSentinel;
      ASSERT_EQ(buffers.at(0, i), expected) << "first buffer, sample " << i;
    }
    for (size_t b = 1; b < c.bufferBytes.size(); ++b) {
      // Later buffers are silenced for as many frames as the first one received, limited by their
      // own size: with 256 frames, a buffer of 100 bytes gets 25 zeros. When the first buffer
      // takes nothing, they stay untouched.
      const size_t zeroed = std::min<size_t>(c.framesFromRing, c.bufferBytes[b] / 4);
      for (size_t i = 0; i < buffers.storage[b].size(); ++i) {
        ASSERT_EQ(buffers.at(b, i), i < zeroed ? 0.0f : Buffers::kSentinel)
            << "buffer " << b << ", sample " << i;
      }
      // The byte sizes must come back unchanged, even where fewer samples were written than the
      // buffer holds.
      EXPECT_EQ(buffers.list->mBuffers[b].mDataByteSize, c.bufferBytes[b]);
    }
    EXPECT_EQ(buffers.list->mBuffers[0].mDataByteSize, c.bufferBytes[0]);
  }
}

// Tries a null list, a list of no buffers and a first buffer without memory. Each must return 0
// and leave the ring alone, so that no audio is lost to a cycle that cannot play it.
TEST_F(SinkTest, RenderWithoutAUsableFirstBufferWritesNothing) {
  auto sink = makeSink();
  ASSERT_NE(sink, nullptr);
  sink->enqueue(ramp(100, 1.0f));
  EXPECT_EQ(sink->render(512, nullptr), 0);
  AudioBufferList empty{};
  empty.mNumberBuffers = 0;
  EXPECT_EQ(sink->render(512, &empty), 0);
  Buffers nullData({2048, 2048});
  nullData.list->mBuffers[0].mData = nullptr;
  EXPECT_EQ(sink->render(512, nullData.list), 0);
  // The second buffer is usable here, yet it is not silenced either, because the call gives up
  // before writing anything.
  EXPECT_EQ(nullData.at(1, 0), Buffers::kSentinel);
  // The values follow the order of the fields: accepted, rendered, dropped, pending, underrun.
  EXPECT_EQ(sink->stats(), (SinkStats{1, 0, 0, 100, 0}));
}

TEST_F(SinkTest, ShortfallIsSilenceAndCountedAsUnderrun) {
  auto sink = makeSink();
  ASSERT_NE(sink, nullptr);
  sink->enqueue(ramp(100, 1.0f));
  Buffers buffers({2048});
  sink->render(512, buffers.list);
  for (size_t i = 0; i < 512; ++i) {
    ASSERT_EQ(buffers.at(0, i), i < 100 ? 1.0f + static_cast<float>(i) : 0.0f) << i;
  }
  // The render asked for 512 and found 100, so 412 samples were silence.
  EXPECT_EQ(sink->stats(), (SinkStats{1, 100, 0, 0, 412}));
}

TEST_F(SinkTest, UnitCyclesBeforeTheFirstPacketAreSilentUnderruns) {
  auto sink = makeSink();
  ASSERT_NE(sink, nullptr);
  EXPECT_EQ(sim::StepStartedOutputUnits(512), 1u);
  EXPECT_EQ(sim::StepStartedOutputUnits(512), 1u);
  // Two cycles of 512 frames with nothing stored give 1024 underrun samples.
  EXPECT_EQ(sink->stats(), (SinkStats{0, 0, 0, 0, 1024}));
  sink->enqueue(ramp(700, 1.0f));
  EXPECT_EQ(sim::StepStartedOutputUnits(512), 1u);
  // The third cycle takes 512 of the 700 samples and leaves 188; the underrun total does not move.
  EXPECT_EQ(sink->stats(), (SinkStats{1, 512, 0, 188, 1024}));
}

// A packet outside 1 to 4800 samples is refused whole, with no counter changed. This is stricter
// than the ring, which would keep the end of a packet that is too long.
TEST_F(SinkTest, EnqueueTakesOneTo4800Samples) {
  const std::vector<std::pair<size_t, bool>> cases = {
      {0, false}, {1, true}, {4800, true}, {4801, false}, {9600, false}};
  for (const auto& [size, stored] : cases) {
    SCOPED_TRACE(size);
    // A new sink for each size starts the counters at zero, so the expected values need no
    // carrying over.
    auto sink = makeSink();
    ASSERT_NE(sink, nullptr);
    sink->enqueue(ramp(size, 1.0f));
    const SinkStats expected =
        stored ? SinkStats{1, 0, 0, static_cast<std::int64_t>(size), 0} : SinkStats{};
    EXPECT_EQ(sink->stats(), expected);
  }
}

}  // namespace
}  // namespace dortalune

namespace dortalune {
namespace {

// The unit's own render thread against the owner's thread: packets go in
// while renders take them out, and teardown stops the renders before the
// ring goes.
class SinkThreadsTest : public SinkTest {
 protected:
  void SetUp() override {
    // The base set-up comes first because it selects manual pacing, which the next line must
    // override.
    SinkTest::SetUp();
    sim::SetOutputUnitPacing(sim::UnitPacing::kRealTime);
    // At 48 kHz, 64 frames last about 1.3 ms against 10.7 ms for 512, so renders fall between the
    // enqueues more often.
    sim::SetBufferFrames(64);
  }
  void TearDown() override {
    sim::SetBufferFrames(512);
    SinkTest::TearDown();
  }
};

// Each round destroys its sink while the unit is still rendering, so the ten rounds repeat the
// teardown race as well as the enqueue race.
TEST_F(SinkThreadsTest, EnqueueWhileTheUnitRendersThenTearDown) {
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE(round);
    auto sink = makeSink();
    ASSERT_NE(sink, nullptr);
    // A packet of 480 frames is 10 ms of audio but is sent about every half millisecond, so the
    // ring may overflow; the final check allows for dropped samples.
    const std::vector<float> packet = ramp(480, 0.0f);
    for (int i = 0; i < 20; ++i) {
      sink->enqueue(packet);
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    // Waits for the first render instead of a fixed time, so a slow machine passes; the limit
    // keeps a unit that never renders from hanging the test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (sink->stats().renderedFrames == 0 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // All checks use one snapshot. The unit keeps rendering, so counters from separate calls could
    // belong to different moments and fail to add up.
    const SinkStats stats = sink->stats();
    EXPECT_EQ(stats.acceptedPackets, 20u);
    EXPECT_GT(stats.renderedFrames, 0u);
    // Every stored sample is either rendered, dropped or pending, and in just one of these, so the
    // three add up to 20 * 480 = 9600 however the threads interleave.
    EXPECT_EQ(stats.renderedFrames + stats.droppedFrames +
                  static_cast<std::uint64_t>(stats.pendingFrames),
              20u * 480u);
  }
}

}  // namespace
}  // namespace dortalune
