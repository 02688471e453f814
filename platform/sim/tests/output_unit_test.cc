// The simulated HAL output unit: finding it, its properties and life cycle,
// injected faults, and the cycles it runs.
#include "sim/output_unit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "hal_unit.h"

namespace sim {
namespace {

// With no plug-in behind this ID, nothing has to be loaded for a unit to run its cycles, so the
// tests here need only the callback's record.
constexpr AudioDeviceID kSomeDevice = 4242;  // owned by no plug-in: audio is dropped
constexpr OSStatus kParamError = -50;

using testing::kHALDescription;
using testing::MonoFloatFormat;

// What the render callback saw.
struct Calls {
  // Atomic because the real-time tests poll it while the unit's thread counts. The vectors below
  // are plain, so a test may read or clear them only between manual steps or once the unit has
  // been stopped or disposed of.
  std::atomic<int> count{0};
  std::vector<Float64> sampleTimes;
  std::vector<UInt32> frames;
  std::vector<UInt32> bytes;
  std::vector<UInt32> buffers;
  std::vector<UInt32> buses;
  std::atomic<bool> stopFromInside{false};
  AudioUnit unit = nullptr;
};

// Records the arguments of one cycle and leaves the sample buffer unwritten. The context must be a
// Calls that outlives the running unit.
OSStatus recordCall(void* context, AudioUnitRenderActionFlags*, const AudioTimeStamp* stamp,
                    UInt32 bus, UInt32 frames, AudioBufferList* list) {
  auto* calls = static_cast<Calls*>(context);
  calls->sampleTimes.push_back(stamp->mSampleTime);
  calls->frames.push_back(frames);
  calls->bytes.push_back(list->mBuffers[0].mDataByteSize);
  calls->buffers.push_back(list->mNumberBuffers);
  calls->buses.push_back(bus);
  // Stopping before the count goes up means that a test which sees count 1 knows the inner stop
  // has already returned.
  if (calls->stopFromInside) AudioOutputUnitStop(calls->unit);
  // Counted last, so whoever reads n here knows that the entries of cycle n are already in the
  // vectors.
  calls->count.fetch_add(1);
  return noErr;
}

// Keeps one unit and the record behind its callback. Faults, journal and pacing belong to the
// simulator and not to a unit, so they are set before each test and faults and pacing are put back
// after it.
class OutputUnitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearToolboxFaults();
    ClearToolboxJournal();
    // With manual pacing a cycle runs only when a test calls StepStartedOutputUnits, which makes
    // frame counts and call counts exact.
    SetOutputUnitPacing(UnitPacing::kManual);
  }
  void TearDown() override {
    // A test that disposes of the unit itself must set it to null, or it would be disposed of a
    // second time here. The unit has to go before `calls`, which its callback points to.
    if (unit != nullptr) AudioComponentInstanceDispose(unit);
    ClearToolboxFaults();
    SetOutputUnitPacing(UnitPacing::kRealTime);
  }

  // A unit set up as the sink sets it up, with `calls` behind its callback.
  void makeUnit(bool start = true) {
    unit = testing::MakeInitializedUnit(kSomeDevice, recordCall, &calls);
    ASSERT_NE(unit, nullptr);
    calls.unit = unit;
    if (start) {
      ASSERT_EQ(AudioOutputUnitStart(unit), noErr);
    }
  }

  AudioUnit unit = nullptr;
  Calls calls;
};

TEST_F(OutputUnitTest, FindsTheHALOutputComponentOnly) {
  struct FindCase {
    AudioComponentDescription description;
    bool found;
  };
  // A zero type, subtype or manufacturer matches whatever the component has. Flags are compared
  // only under the mask: flags 1 with mask 1 find nothing, while flags 1 with mask 0 are ignored
  // and the component is found.
  const std::vector<FindCase> cases = {
      {kHALDescription, true},
      {{0, 0, 0, 0, 0}, true},
      {{kAudioUnitType_Output, 0, 0, 0, 0}, true},
      {{kAudioUnitType_Output, 0x64656620 /* 'def ' */, kAudioUnitManufacturer_Apple, 0, 0}, false},
      {{0x61756678 /* 'aufx' */, 0, 0, 0, 0}, false},
      {{kAudioUnitType_Output, kAudioUnitSubType_HALOutput, 0x61626364, 0, 0}, false},
      {{kAudioUnitType_Output, kAudioUnitSubType_HALOutput, kAudioUnitManufacturer_Apple, 1, 1},
       false},
      {{kAudioUnitType_Output, kAudioUnitSubType_HALOutput, kAudioUnitManufacturer_Apple, 1, 0},
       true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AudioComponentFindNext(nullptr, &c.description) != nullptr, c.found)
        << c.description.componentType << " " << c.description.componentSubType;
  }
  AudioComponent first = AudioComponentFindNext(nullptr, &kHALDescription);
  // Passing a component continues the search after it, so null here shows that there is just one
  // match.
  EXPECT_EQ(AudioComponentFindNext(first, &kHALDescription), nullptr);
  EXPECT_EQ(AudioComponentFindNext(nullptr, nullptr), nullptr);
}

TEST_F(OutputUnitTest, PropertiesAreChecked) {
  makeUnit(false);
  // An initialised unit refuses a new stream format with kAudioUnitErr_Initialized, which would
  // hide the statuses that the format rows expect.
  ASSERT_EQ(AudioUnitUninitialize(unit), noErr);
  const UInt32 one = 1;
  const UInt32 two = 2;
  const AudioDeviceID unknown = kAudioObjectUnknown;
  AudioStreamBasicDescription stereo = MonoFloatFormat();
  stereo.mChannelsPerFrame = 2;
  // Two channels of 4 bytes make 8, so the format is consistent in itself and is refused for its
  // channel count, not for sizes that disagree.
  stereo.mBytesPerFrame = stereo.mBytesPerPacket = 8;
  AudioStreamBasicDescription integer = MonoFloatFormat();
  // Only the flags differ from the accepted format, so the sample type alone causes the refusal.
  integer.mFormatFlags = kAudioFormatFlagIsSignedInteger | kAudioFormatFlagIsPacked;
  const AudioStreamBasicDescription format = MonoFloatFormat();
  const AURenderCallbackStruct callback{recordCall, &calls};
  struct PropertyCase {
    AudioUnitPropertyID property;
    AudioUnitScope scope;
    AudioUnitElement element;
    const void* data;
    UInt32 size;
    OSStatus status;
  };
  // Most refused rows change one thing in an accepted row: scope, element, size or value. The full
  // sizes are 4 for a UInt32 or device ID, 40 for a stream description (an 8-byte rate and eight
  // 4-byte fields) and 16 for a callback, which is two 64-bit pointers.
  const std::vector<PropertyCase> cases = {
      {kAudioOutputUnitProperty_EnableIO, kAudioUnitScope_Output, 0, &one, 4, noErr},
      {kAudioOutputUnitProperty_EnableIO, kAudioUnitScope_Output, 1, &one, 4,
       kAudioUnitErr_InvalidElement},
      {kAudioOutputUnitProperty_EnableIO, kAudioUnitScope_Global, 0, &one, 4,
       kAudioUnitErr_InvalidScope},
      {kAudioOutputUnitProperty_EnableIO, kAudioUnitScope_Output, 0, &one, 2,
       kAudioUnitErr_InvalidPropertyValue},
      {kAudioOutputUnitProperty_EnableIO, kAudioUnitScope_Output, 0, &two, 4,
       kAudioUnitErr_InvalidPropertyValue},
      {kAudioOutputUnitProperty_EnableIO, kAudioUnitScope_Output, 0, nullptr, 4, kParamError},
      {kAudioOutputUnitProperty_CurrentDevice, kAudioUnitScope_Global, 0, &kSomeDevice, 4, noErr},
      {kAudioOutputUnitProperty_CurrentDevice, kAudioUnitScope_Global, 0, &unknown, 4,
       kAudioUnitErr_InvalidPropertyValue},
      {kAudioOutputUnitProperty_CurrentDevice, kAudioUnitScope_Output, 0, &kSomeDevice, 4,
       kAudioUnitErr_InvalidScope},
      {kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, 0, &format, 40, noErr},
      {kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, 0, &format, 36,
       kAudioUnitErr_InvalidPropertyValue},
      {kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, 0, &stereo, 40,
       kAudioUnitErr_FormatNotSupported},
      {kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, 0, &integer, 40,
       kAudioUnitErr_FormatNotSupported},
      {kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, 1, &format, 40,
       kAudioUnitErr_InvalidElement},
      {kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, 0, &callback, 16, noErr},
      {kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, 0, &callback, 8,
       kAudioUnitErr_InvalidPropertyValue},
      {kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Output, 0, &callback, 16,
       kAudioUnitErr_InvalidScope},
      {12345, kAudioUnitScope_Global, 0, &one, 4, kAudioUnitErr_InvalidProperty},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AudioUnitSetProperty(unit, c.property, c.scope, c.element, c.data, c.size), c.status)
        << c.property << "/" << c.scope << "/" << c.element << " size " << c.size;
  }
  // The other arguments are those of an accepted row, so the status can come only from the null
  // unit.
  EXPECT_EQ(AudioUnitSetProperty(nullptr, kAudioOutputUnitProperty_EnableIO, kAudioUnitScope_Output,
                                 0, &one, 4),
            kParamError);
}

TEST_F(OutputUnitTest, LifeCycleRules) {
  makeUnit(false);
  const AudioStreamBasicDescription format = MonoFloatFormat();
  // The format is the usual mono one, so it is the initialised state that refuses it and not the
  // value.
  EXPECT_EQ(AudioUnitSetProperty(unit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, 0,
                                 &format, sizeof format),
            kAudioUnitErr_Initialized);
  ASSERT_EQ(AudioUnitUninitialize(unit), noErr);
  EXPECT_EQ(AudioOutputUnitStart(unit), kAudioUnitErr_Uninitialized);
  EXPECT_EQ(AudioOutputUnitStop(unit), noErr);  // stopping a stopped unit is harmless

  // This unit is made by hand, without the property steps of MakeInitializedUnit, so that
  // initialising it meets a unit with no device set.
  AudioUnit bare = nullptr;
  ASSERT_EQ(AudioComponentInstanceNew(AudioComponentFindNext(nullptr, &kHALDescription), &bare),
            noErr);
  EXPECT_EQ(AudioUnitInitialize(bare), kAudioUnitErr_NoConnection);  // no device yet
  EXPECT_EQ(AudioComponentInstanceDispose(bare), noErr);
  // The handle is stale on purpose from here on: the simulator has to recognise a unit that is
  // already gone and answer kParamError.
  EXPECT_EQ(AudioComponentInstanceDispose(bare), kParamError);
  EXPECT_EQ(AudioOutputUnitStart(bare), kParamError);
  EXPECT_EQ(AudioComponentInstanceNew(nullptr, &bare), kParamError);
}

TEST_F(OutputUnitTest, ParsesFaultLists) {
  struct ParseCase {
    std::string text;
    bool ok;
    size_t count;
  };
  // A list is made of name=status entries parted by commas, and a space after a comma is allowed.
  // A missing or non-numeric status, trailing characters or an unknown name refuse the text. So
  // does 99999999999, which does not fit the 32 bits of an OSStatus (at most 2147483647).
  const std::vector<ParseCase> cases = {
      {"", true, 0},
      {"start=-10867", true, 1},
      {"find=0, new=0,initialize=5", true, 3},
      {"enable-io-output=-1,enable-io-input=2,current-device=3,stream-format=4,"
       "render-callback=5,stop=6,uninitialize=7,dispose=8",
       true, 8},
      {"start", false, 0},
      {"start=", false, 0},
      {"start=x", false, 0},
      {"start=1x", false, 0},
      {"launch=1", false, 0},
      {"start=99999999999", false, 0},
  };
  for (const auto& c : cases) {
    const auto faults = ParseToolboxFaults(c.text);
    EXPECT_EQ(faults.has_value(), c.ok) << c.text;
    if (faults) {
      EXPECT_EQ(faults->size(), c.count) << c.text;
    }
  }
  // Checks that the sign survives parsing, since the table above compares only the number of
  // entries.
  EXPECT_EQ(ParseToolboxFaults("start=-10867")->front().status, -10867);
}

TEST_F(OutputUnitTest, InjectedFaultsFailTheCallAndChangeNothing) {
  makeUnit(false);
  // 77 and 78 are arbitrary and differ, so each result shows that its own call's fault was used
  // and its status handed back unchanged.
  SetToolboxFaults({{ToolboxCall::kStart, 77}, {ToolboxCall::kUninitialize, 78}});
  EXPECT_EQ(AudioOutputUnitStart(unit), 77);
  EXPECT_EQ(AudioUnitUninitialize(unit), 78);
  // The step returns how many units ran a cycle. Zero proves that the failed start did not leave
  // the unit half started.
  EXPECT_EQ(StepStartedOutputUnits(64), 0u);
  ClearToolboxFaults();
  ASSERT_EQ(AudioOutputUnitStart(unit), noErr);  // still initialised
  EXPECT_EQ(StepStartedOutputUnits(64), 1u);

  // Finding returns a component and no status, so the fault can show only as null and its status
  // does not matter.
  SetToolboxFaults({{ToolboxCall::kFind, 0}});
  EXPECT_EQ(AudioComponentFindNext(nullptr, &kHALDescription), nullptr);
  SetToolboxFaults({{ToolboxCall::kNew, 0}});
  AudioUnit none = nullptr;
  // A kNew fault with status 0 reports success but hands out no unit. This lets callers be tested
  // that must check the instance as well as the status.
  EXPECT_EQ(AudioComponentInstanceNew(AudioComponentFindNext(nullptr, &kHALDescription), &none),
            noErr);
  EXPECT_EQ(none, nullptr);
  SetToolboxFaults({{ToolboxCall::kNew, -4}});
  EXPECT_EQ(AudioComponentInstanceNew(AudioComponentFindNext(nullptr, &kHALDescription), &none),
            -4);
  EXPECT_EQ(none, nullptr);
}

TEST_F(OutputUnitTest, ManualCyclesCallTheCallbackInOrder) {
  makeUnit();
  // A manual cycle is finished when the step returns, so the record can be read without waiting.
  EXPECT_EQ(StepStartedOutputUnits(256), 1u);
  EXPECT_EQ(StepStartedOutputUnits(512), 1u);
  EXPECT_EQ(StepStartedOutputUnits(100), 1u);
  ASSERT_EQ(calls.count.load(), 3);
  EXPECT_EQ(calls.frames, (std::vector<UInt32>{256, 512, 100}));
  // One float channel takes 4 bytes a frame: 256 frames give 1024 bytes, 512 give 2048 and 100
  // give 400.
  EXPECT_EQ(calls.bytes, (std::vector<UInt32>{1024, 2048, 400}));
  EXPECT_EQ(calls.buffers, (std::vector<UInt32>{1, 1, 1}));
  EXPECT_EQ(calls.buses, (std::vector<UInt32>{0, 0, 0}));
  // A cycle's time moves on by the length of the cycle before it. Only differences are compared,
  // so the time of the first cycle is left open.
  EXPECT_EQ(calls.sampleTimes[1] - calls.sampleTimes[0], 256.0);
  EXPECT_EQ(calls.sampleTimes[2] - calls.sampleTimes[1], 512.0);
  ASSERT_EQ(AudioOutputUnitStop(unit), noErr);
  EXPECT_EQ(StepStartedOutputUnits(256), 0u);
  EXPECT_EQ(calls.count.load(), 3);
}

TEST_F(OutputUnitTest, JournalListsCallsPerUnit) {
  makeUnit();
  AudioOutputUnitStop(unit);
  AudioUnitUninitialize(unit);
  AudioComponentInstanceDispose(unit);
  const auto journal = ToolboxJournal();
  // The unit is already disposed of, so TearDown must not see it.
  unit = nullptr;
  ASSERT_FALSE(journal.empty());
  // The tag from '#' on names the unit. It is read from the first entry, so the test does not
  // depend on the number this unit was given.
  const std::string n = journal[0].substr(journal[0].find('#'));
  // The order is that of MakeInitializedUnit followed by start and the three calls above. A
  // property call is followed by an entry for the value it set, except for the render callback.
  std::vector<std::string> expected = {"new",
                                       "enable-io-output",
                                       "output = 1",
                                       "enable-io-input",
                                       "input = 0",
                                       "current-device",
                                       "device = 4242",
                                       "stream-format",
                                       "format = 48000 lpcm 9 4 1 4 1 32 0",
                                       "render-callback",
                                       "initialize",
                                       "start",
                                       "stop",
                                       "uninitialize",
                                       "dispose"};
  // Puts the unit's tag after the first word: "new" becomes "new #n", and "output = 1" becomes
  // "output #n = 1".
  for (std::string& entry : expected) {
    const size_t space = entry.find(' ');
    entry = space == std::string::npos ? entry + " " + n
                                       : entry.substr(0, space) + " " + n + entry.substr(space);
  }
  EXPECT_EQ(journal, expected);
}

// The same fixture with units that run cycles on a thread of their own.
class OutputUnitThreadsTest : public OutputUnitTest {
 protected:
  void SetUp() override {
    OutputUnitTest::SetUp();
    // Must follow the base SetUp, which chooses manual pacing, and come before a test starts its
    // unit.
    SetOutputUnitPacing(UnitPacing::kRealTime);
  }
  void waitForCalls(int atLeast) {
    // The limit turns a unit that never calls back into a failed test instead of a hanging one.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (calls.count.load() < atLeast && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_GE(calls.count.load(), atLeast);
  }
};

TEST_F(OutputUnitThreadsTest, RendersOnItsOwnThreadUntilStopped) {
  makeUnit();
  waitForCalls(3);
  ASSERT_EQ(AudioOutputUnitStop(unit), noErr);
  // Stop has returned, so this count must already be final; a later change would mean that a cycle
  // outlived the stop.
  const int after = calls.count.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(40));
  EXPECT_EQ(calls.count.load(), after);
  // The sample times of the cycles follow one another.
  for (size_t i = 1; i < calls.sampleTimes.size(); ++i) {
    EXPECT_EQ(calls.sampleTimes[i] - calls.sampleTimes[i - 1], calls.frames[i - 1]);
  }
}

// Tracks one long callback: `entered` and `left` mark its start and end, and `after` counts the
// calls that come once it has ended.
struct SlowCallback {
  std::atomic<bool> entered{false};
  std::atomic<bool> left{false};
  std::atomic<int> after{0};
};

OSStatus slowCall(void* context, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32, UInt32,
                  AudioBufferList*) {
  auto* slow = static_cast<SlowCallback*>(context);
  if (slow->left) {
    slow->after.fetch_add(1);
    return noErr;
  }
  slow->entered = true;
  // Holds the first call open between the two flags, so that the stop arrives while the callback
  // is still running.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  slow->left = true;
  return noErr;
}

TEST_F(OutputUnitThreadsTest, StopWaitsForARunningCallback) {
  makeUnit(false);
  SlowCallback slow;
  const AURenderCallbackStruct callback{slowCall, &slow};
  // Unlike the stream format, the callback may be replaced on an initialised unit. `slow` lives on
  // this test's stack, so the unit has to be stopped before the test returns.
  ASSERT_EQ(AudioUnitSetProperty(unit, kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input,
                                 0, &callback, sizeof callback),
            noErr);
  ASSERT_EQ(AudioOutputUnitStart(unit), noErr);
  while (!slow.entered) std::this_thread::yield();
  ASSERT_EQ(AudioOutputUnitStop(unit), noErr);
  // The stop was called after `entered` was seen. Had it not waited for the callback, `left` would
  // normally still be false here.
  EXPECT_TRUE(slow.left.load());
  const int afterStop = slow.after.load();
  EXPECT_LE(afterStop, 1);  // a stop lets at most the next cycle in
  std::this_thread::sleep_for(std::chrono::milliseconds(40));
  EXPECT_EQ(slow.after.load(), afterStop);
}

TEST_F(OutputUnitThreadsTest, StopFromInsideTheCallbackEndsTheCycles) {
  makeUnit(false);
  // Set before the start, so the very first callback already sees it.
  calls.stopFromInside = true;
  ASSERT_EQ(AudioOutputUnitStart(unit), noErr);
  waitForCalls(1);
  std::this_thread::sleep_for(std::chrono::milliseconds(40));
  // A stop normally waits for the running callback. Called from inside that callback it must not,
  // or it would wait for itself and the count would never reach 1.
  EXPECT_EQ(calls.count.load(), 1);
  EXPECT_EQ(AudioComponentInstanceDispose(unit), noErr);
  unit = nullptr;
}

TEST_F(OutputUnitThreadsTest, DisposeOfARunningUnitStopsItFirst) {
  // Repeated because the dispose meets the unit's thread at a different point of its cycle each
  // time.
  for (int round = 0; round < 20; ++round) {
    // Clearing without a lock is allowed because the unit of the round before is gone and nothing
    // calls back any more.
    calls.count = 0;
    calls.sampleTimes.clear();
    calls.frames.clear();
    calls.bytes.clear();
    calls.buffers.clear();
    calls.buses.clear();
    makeUnit();
    waitForCalls(1);
    ASSERT_EQ(AudioComponentInstanceDispose(unit), noErr);
    unit = nullptr;
  }
}

}  // namespace
}  // namespace sim
