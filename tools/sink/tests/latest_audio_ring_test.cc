/*
 * Plays short scripts of enqueues and renders against a LatestAudioRing on one thread and compares
 * every rendered block, then the final counters, with values worked out beforehand. Enqueue and
 * Render build the steps, a RingCase joins them to a capacity and the expected SinkStats, and one
 * parameterized body runs each case on a fresh ring. Steps build on each other: a render returns
 * what earlier steps left in the ring, so their order within a case is part of the case. A
 * separate test checks that a stats snapshot does not follow later changes.
 */
#include "sink/latest_audio_ring.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace dortalune {
namespace {

using Samples = std::vector<float>;

// first, first + 1, ..., n samples in all: every sample tells where it came from.
Samples Ramp(float first, int n) {
  // The values used here stay far below 2^24, so float holds each one exactly and blocks can be
  // compared with plain equality.
  Samples out;
  for (int i = 0; i < n; ++i) out.push_back(first + static_cast<float>(i));
  return out;
}

Samples Zeros(int n) {
  return Samples(static_cast<size_t>(n), 0.0f);
}

// Takes a by value so that the caller's samples stay as they were. Join(Ramp(513, 88), Zeros(12))
// is 513 to 600 followed by 12 zeros, a block of 100.
Samples Join(Samples a, const Samples& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// One operation on the ring: an enqueue of `packet`, or (when `render` is set)
// a render of `frames` that must write exactly `expected`.
struct Step {
  Samples packet;
  bool render = false;
  std::int64_t frames = 0;
  Samples expected;
};

// Leaves render false, so the test body never looks at frames or expected for this step.
Step Enqueue(Samples packet) {
  return Step{std::move(packet), false, 0, {}};
}
Step Render(std::int64_t frames, Samples expected) {
  return Step{{}, true, frames, std::move(expected)};
}

struct RingCase {
  std::string name;
  std::int64_t capacity;
  std::vector<Step> steps;
  // Counters after the last step. In OverflowAcrossTheWrap, 1 of 6 samples is left after the first
  // render, 6 more make 7, and 4 more make 11 in a ring of 8, so 6, 7 and 8 are dropped and 9 to
  // 16 come out. Samples at the head of a packet longer than the ring do not count as dropped:
  // with capacity 4, 10 and 20 are the 2 dropped, while 1 and 2 are just not stored.
  SinkStats after;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// RingCase.
void PrintTo(const RingCase& c, std::ostream* os) {
  *os << c.name;
}

class LatestAudioRingTest : public ::testing::TestWithParam<RingCase> {};

// Must differ from silence and from every sample the cases expect, or an unwritten slot could pass
// for a written one.
constexpr float kUntouched = -7.5f;

TEST_P(LatestAudioRingTest, RendersAndCounts) {
  const RingCase& c = GetParam();
  LatestAudioRing ring(c.capacity);
  for (size_t i = 0; i < c.steps.size(); ++i) {
    const Step& step = c.steps[i];
    if (!step.render) {
      ring.enqueue(step.packet);
      continue;
    }
    // A guard zone behind the block shows that nothing past frameCount is written.
    Samples out(static_cast<size_t>(step.frames) + 4, kUntouched);
    // The block starts out filled with kUntouched, so a sample the ring leaves unwritten fails the
    // comparison just as a wrong one does.
    ring.render(out.data(), step.frames);
    const Samples written(out.begin(), out.begin() + step.frames);
    EXPECT_EQ(written, step.expected) << "step " << i;
    EXPECT_EQ(Samples(out.begin() + step.frames, out.end()), Samples(4, kUntouched))
        << "step " << i;
  }
  const SinkStats s = ring.stats();
  EXPECT_EQ(s.acceptedPackets, c.after.acceptedPackets);
  EXPECT_EQ(s.renderedFrames, c.after.renderedFrames);
  EXPECT_EQ(s.droppedFrames, c.after.droppedFrames);
  EXPECT_EQ(s.pendingFrames, c.after.pendingFrames);
  EXPECT_EQ(s.underrunFrames, c.after.underrunFrames);
}

// SinkStats fields in order: accepted, rendered, dropped, pending, underrun.
INSTANTIATE_TEST_SUITE_P(
    Cases, LatestAudioRingTest,
    ::testing::Values(
        RingCase{"FreshRingRendersSilence", 4800, {Render(512, Zeros(512))}, {0, 0, 0, 0, 512}},
        RingCase{"EmptyPacketIsNotCounted", 4800, {Enqueue({})}, {0, 0, 0, 0, 0}},
        RingCase{"RenderOfZeroFramesChangesNothing",
                 4800,
                 {Enqueue(Ramp(1, 10)), Render(0, {})},
                 {1, 0, 0, 10, 0}},
        RingCase{"PartialRenderFillsWithSilence",
                 4800,
                 {Enqueue(Ramp(1, 100)), Render(512, Join(Ramp(1, 100), Zeros(412))),
                  Render(4, Zeros(4))},
                 {1, 100, 0, 0, 416}},
        RingCase{"RenderTakesOldestFirst",
                 4800,
                 {Enqueue(Ramp(1, 600)), Render(512, Ramp(1, 512))},
                 {1, 512, 0, 88, 0}},
        RingCase{"PendingIsWhatRendersReturnBeforeSilence",
                 4800,
                 {Enqueue(Ramp(1, 600)), Render(512, Ramp(1, 512)),
                  Render(100, Join(Ramp(513, 88), Zeros(12)))},
                 {1, 600, 0, 0, 12}},
        RingCase{"OverflowDropsOldest",
                 4800,
                 {Enqueue(Ramp(1, 3000)), Enqueue(Ramp(3001, 2000))},
                 {2, 0, 200, 4800, 0}},
        RingCase{"OverflowKeepsNewestInOrder",
                 4800,
                 {Enqueue(Ramp(1, 3000)), Enqueue(Ramp(3001, 2000)), Render(4800, Ramp(201, 4800))},
                 {2, 4800, 200, 0, 0}},
        RingCase{
            "FullRingIsReplacedWhole",
            4800,
            {Enqueue(Ramp(1, 4800)), Enqueue(Ramp(10001, 4800)), Render(4800, Ramp(10001, 4800))},
            {2, 4800, 4800, 0, 0}},
        RingCase{"IndicesWrapAround",
                 4800,
                 {Enqueue(Ramp(1, 4799)), Render(4799, Ramp(1, 4799)), Enqueue({0.25f, 0.5f}),
                  Render(2, {0.25f, 0.5f})},
                 {2, 4801, 0, 0, 0}},
        RingCase{"OverflowAcrossTheWrap",
                 8,
                 {Enqueue(Ramp(1, 6)), Render(5, Ramp(1, 5)), Enqueue(Ramp(7, 6)),
                  Enqueue(Ramp(13, 4)), Render(9, Join(Ramp(9, 8), Zeros(1)))},
                 {3, 13, 3, 0, 1}},
        RingCase{"PacketLongerThanCapacityKeepsItsTail",
                 4,
                 {Enqueue({10, 20}), Enqueue({1, 2, 3, 4, 5, 6}), Render(5, {3, 4, 5, 6, 0})},
                 {2, 4, 2, 0, 1}},
        RingCase{"ValuesPassUnchanged",
                 4,
                 {Enqueue({-3.5f, 1e30f, -0.0f, 2.0f}), Render(4, {-3.5f, 1e30f, -0.0f, 2.0f})},
                 {1, 4, 0, 0, 0}},
        RingCase{"CapacityZeroHoldsOneSample",
                 0,
                 {Enqueue({1, 2, 3}), Render(2, {3, 0})},
                 {1, 1, 0, 0, 1}},
        RingCase{"NegativeCapacityHoldsOneSample",
                 -5,
                 {Enqueue({1}), Enqueue({2}), Render(2, {2, 0})},
                 {2, 1, 1, 0, 1}}),
    [](const ::testing::TestParamInfo<RingCase>& param) { return param.param.name; });

TEST(LatestAudioRingStatsTest, SnapshotIsAValue) {
  LatestAudioRing ring(16);
  ring.enqueue(Ramp(1, 5));
  const SinkStats before = ring.stats();
  // The snapshot is compared only after this render. 5 samples go in and 3 come out, so a view
  // onto live counters would show 3 rendered and 2 pending instead of 0 and 5.
  float out[3];
  ring.render(out, 3);
  EXPECT_EQ(before, (SinkStats{1, 0, 0, 5, 0}));
  EXPECT_EQ(ring.stats(), (SinkStats{1, 3, 0, 2, 0}));
}

}  // namespace
}  // namespace dortalune
