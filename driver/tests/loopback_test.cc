// The loopback path: the mixed output written into the ring and each
// client's input read back from it. One table of cases runs twice: against
// the I/O handler directly (which also takes byte counts that are no
// multiple of the frame size) and against the loaded module through the
// server's I/O cycles.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "dortalune_io_handler.h"
#include "fresh_plugin.h"
#include "sim/plugin_host.h"

namespace {

using sim::GlobalAddress;

// Read buffers are filled with this byte beforehand, so bytes the driver left alone can be told
// from bytes it zeroed or filled.
constexpr unsigned char kUntouchedByte = 0xAB;
constexpr unsigned char kTrailingWriteByte = 0x5A;

// A distinct, exactly representable sample in -0.5 .. 0.5 for each sample
// time (modulo 4096) and write tag (below 16).
float Sample(std::int64_t time, int tag) {
  // Tag 1 at time 1000 gives 5096 / 65536 - 0.5, about -0.4222. Times one ring length apart
  // (262144 = 64 * 4096) give equal values, so a case that reuses a slot needs another tag to tell
  // old samples from new. Tags below 8 stay negative, so no served sample can pass for silence,
  // and the size of at most 0.5 keeps clear of the output volume's limit of 1.0.
  return static_cast<float>(tag * 4096 + (time & 4095)) / 65536.0f - 0.5f;
}

// A run of consecutive samples expected in a read. Its source time may differ from the time being
// read, since a slot can still hold a sample from another lap of the ring.
struct Segment {
  std::int64_t frames;
  int tag;
  std::int64_t source_time;  // the sample time of the segment's first sample
};

// kSilent is for a usable time whose block is not wholly available: its whole frames become zero.
// kUntouched is for a time or size that cannot be used at all: the buffer keeps its old bytes.
enum class Expect { kNothing, kServed, kSilent, kUntouched };

// One step of a case. Steps run in order on one loopback, so what a read should give depends on
// the write position left by the steps before it.
struct Op {
  bool write;
  double time;
  UInt32 bytes;
  int tag = 0;                       // writes
  Expect expect = Expect::kNothing;  // reads
  std::vector<Segment> served;       // reads served
  UInt32 client = 1;
};

Op MakeOp(bool write, double time, UInt32 bytes) {
  Op op{};
  op.write = write;
  op.time = time;
  op.bytes = bytes;
  return op;
}
Op WBytes(double time, UInt32 bytes, int tag) {
  Op op = MakeOp(true, time, bytes);
  op.tag = tag;
  return op;
}
// A frame is one 4-byte float here, so 512 frames make 2048 bytes.
Op W(double time, std::int64_t frames, int tag) {
  return WBytes(time, static_cast<UInt32>(frames * 4), tag);
}
Op RBytes(double time, UInt32 bytes, Expect expect, std::vector<Segment> segments = {}) {
  Op op = MakeOp(false, time, bytes);
  op.expect = expect;
  op.served = std::move(segments);
  return op;
}
Op RServed(double time, std::int64_t frames, std::vector<Segment> segments, UInt32 client = 1) {
  Op op = RBytes(time, static_cast<UInt32>(frames * 4), Expect::kServed, std::move(segments));
  op.client = client;
  return op;
}
Op RServed(double time, std::int64_t frames, int tag, std::int64_t source, UInt32 client = 1) {
  return RServed(time, frames, {{frames, tag, source}}, client);
}
Op RSilent(double time, std::int64_t frames) {
  return RBytes(time, static_cast<UInt32>(frames * 4), Expect::kSilent);
}
Op RUntouched(double time, std::int64_t frames) {
  return RBytes(time, static_cast<UInt32>(frames * 4), Expect::kUntouched);
}

struct LoopbackCase {
  const char* name;
  bool whole_frames_only;  // false: needs byte counts the server never gives
  std::vector<Op> ops;
};

// Writes at unusable times must change neither the samples nor the write position, which the cases
// check by reading an earlier block again.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();
const double kTwoTo63 = 9223372036854775808.0;
// This is 2^63 - 1024. A 2048-frame block from here would end beyond the signed 64-bit range and
// is ignored, while a 512-frame block still fits and reads as silence.
const double kBelowTwoTo63 = 9223372036854774784.0;  // the largest double below 2^63

// The write position is the end of the last accepted write, and a read is served only if it lies
// wholly within the 262144 frames before it. After W(1000, 512) the position is 1512: a read of
// 100 at 1412 ends there and is served, while 512 at 1001 would end at 1513 and is silent
// throughout, with no partial block. Runs(), the test body and the test names all use indexes into
// this one table.
const std::vector<LoopbackCase>& Cases() {
  // Some sums behind the numbers: 512 frames at 262000 put 144 at the ring's end and 368 at its
  // start. With the position at 262656 the oldest time served is 512. A write of 300000 frames at
  // 1000 ends at 301000 and keeps times from 38856 on. After a write at 262144, one of 100 frames
  // at 200 moves the position back to 300, so times 0 to 199 return the samples written from
  // 262144. A 3-byte write holds no frame and leaves the position where it was.
  static const std::vector<LoopbackCase> cases = {
      {"reads_before_any_write_are_silent",
       true,
       {RSilent(0, 512), RSilent(1000, 512), RSilent(786432, 16), RUntouched(-0.5, 16)}},
      {"blocks_around_the_write_position",
       true,
       {W(1000, 512, 1), RServed(1000, 512, 1, 1000), RSilent(1001, 512),
        RServed(1412, 100, 1, 1412)}},
      {"fractional_times_round_half_away_from_zero",
       true,
       {W(999.5, 512, 1), RServed(1000.4, 512, 1, 1000), RServed(999.5, 512, 1, 1000),
        RSilent(1000.5, 512)}},
      {"a_block_wraps_around_the_ring_end",
       true,
       {W(262000, 512, 2), RServed(262000, 512, 2, 262000), RServed(262144, 368, 2, 262144),
        RServed(262143, 3, 2, 262143), RServed(262001, 301, 2, 262001)}},
      {"only_the_last_ring_length_before_the_position_is_served",
       true,
       {W(0, 262144, 1), W(262144, 512, 2),
        RServed(512, 262144, {{261632, 1, 512}, {512, 2, 262144}}), RSilent(511, 1),
        RSilent(511, 262145)}},
      {"a_block_longer_than_the_ring_keeps_its_end",
       true,
       {W(1000, 300000, 3), RSilent(1000, 512), RServed(300488, 512, 3, 300488),
        RServed(38856, 262144, 3, 38856), RSilent(38855, 1)}},
      {"trailing_bytes_are_ignored_and_left_untouched",
       false,
       {WBytes(0, 6, 4), RBytes(0, 6, Expect::kServed, {{1, 4, 0}}), WBytes(5, 3, 5),
        RBytes(0, 4, Expect::kServed, {{1, 4, 0}}), RBytes(1, 4, Expect::kSilent),
        RBytes(0, 3, Expect::kUntouched), RBytes(0, 0, Expect::kUntouched)}},
      {"negative_times_are_ignored",
       true,
       {W(1000, 16, 1), W(-1, 16, 2), W(-0.5, 16, 2), W(-1e18, 16, 2), RServed(1000, 16, 1, 1000),
        RSilent(1001, 16), RUntouched(-1, 16), RUntouched(-0.5, 16)}},
      {"minus_four_tenths_rounds_to_zero",
       true,
       {W(-0.4, 16, 3), RServed(0, 16, 3, 0), RServed(-0.4, 16, 3, 0)}},
      {"times_beyond_the_signed_range_or_not_finite_are_ignored",
       true,
       {W(1000, 16, 1), W(kNaN, 16, 2), W(kInf, 16, 2), W(-kInf, 16, 2), W(kTwoTo63, 16, 2),
        W(1e300, 16, 2), W(kBelowTwoTo63, 2048, 2), RServed(1000, 16, 1, 1000), RSilent(1001, 16),
        RUntouched(kNaN, 16), RUntouched(kInf, 16), RUntouched(kTwoTo63, 16),
        RUntouched(kBelowTwoTo63, 2048), RSilent(kBelowTwoTo63, 512)}},
      {"clients_reading_the_same_times_get_the_same_samples",
       true,
       {W(5000, 256, 1), RServed(5000, 256, 1, 5000, 1), RServed(5000, 256, 1, 5000, 2),
        RServed(5000, 256, 1, 5000, 1)}},
      {"a_write_below_the_position_moves_it_back",
       true,
       {W(262144, 512, 1), W(200, 100, 2), RServed(200, 100, 2, 200), RServed(0, 200, 1, 262144),
        RSilent(262144, 16), RSilent(201, 100)}},
  };
  return cases;
}

// The loopback under test: writes of the mix and reads of a client's input.
class Loopback {
 public:
  virtual ~Loopback() = default;
  virtual void Write(double time, const std::vector<unsigned char>& bytes) = 0;
  // The caller fills `bytes` first, and an implementation must hand back unchanged whatever the
  // driver did not write, as CheckRead looks for the fill byte.
  virtual void Read(double time, UInt32 client, std::vector<unsigned char>& bytes) = 0;
};

// Passes byte counts on as they are, so blocks of 3 or 6 bytes reach the handler. The client
// number is dropped, so reads for different clients are the same call here.
class HandlerLoopback : public Loopback {
 public:
  void Write(double time, const std::vector<unsigned char>& bytes) override {
    handler_.OnWriteMixedOutput(nullptr, 0.0, time, bytes.data(),
                                static_cast<UInt32>(bytes.size()));
  }
  void Read(double time, UInt32, std::vector<unsigned char>& bytes) override {
    handler_.OnReadClientInput(nullptr, nullptr, 0.0, time, bytes.data(),
                               static_cast<UInt32>(bytes.size()));
  }

 private:
  DortaluneIOHandler handler_{std::make_shared<DortaluneRing>()};
};

// Runs the same table with the volume and mute controls as they stand after loading, so these must
// let the samples through unchanged.
class HostLoopback : public Loopback {
 public:
  HostLoopback() : device_(dortalune_test::StartFreshDriver(host_, {1, 2})) {}
  void Write(double time, const std::vector<unsigned char>& bytes) override {
    std::vector<Float32> mix(bytes.size() / 4);
    std::memcpy(mix.data(), bytes.data(), mix.size() * 4);
    // Success is expected for ignored times too; only the samples show that a write had no effect.
    EXPECT_EQ(host_.RunOutputCycle(device_, 1, time, mix), kAudioHardwareNoError);
  }
  void Read(double time, UInt32 client, std::vector<unsigned char>& bytes) override {
    std::vector<Float32> buffer(bytes.size() / 4);
    // The fill bytes go into the server's buffer as well, so that an untouched read comes back
    // with them intact.
    std::memcpy(buffer.data(), bytes.data(), buffer.size() * 4);
    EXPECT_EQ(host_.RunInputCycle(device_, client, time, buffer), kAudioHardwareNoError);
    std::memcpy(bytes.data(), buffer.data(), buffer.size() * 4);
  }

 private:
  // Must stay declared before device_, whose initializer loads the driver into this host.
  sim::PluginHost host_;
  AudioObjectID device_ = kAudioObjectUnknown;
};

// Builds the samples from the rounded time, as the ring files them: a write at 999.5 starts with
// the sample for 1000. Negative times take base 0, which is also right for -0.4, the one negative
// time accepted. The finite check keeps NaN and infinity away from llround.
std::vector<unsigned char> WriteBytes(const Op& op) {
  std::vector<unsigned char> bytes(op.bytes, kTrailingWriteByte);
  // Writes far beyond any read that checks them need no particular samples.
  const std::int64_t base =
      std::isfinite(op.time) && op.time >= 0 && op.time < 1e15 ? std::llround(op.time) : 0;
  // Stops before a partial sample: of 6 bytes, the first 4 are a sample and the last 2 keep the
  // trailing byte.
  for (UInt32 i = 0; i + 4 <= op.bytes; i += 4) {
    const float sample = Sample(base + i / 4, op.tag);
    std::memcpy(bytes.data() + i, &sample, 4);
  }
  return bytes;
}

void CheckRead(const Op& op, const std::vector<unsigned char>& bytes, size_t index) {
  SCOPED_TRACE("read #" + std::to_string(index) + " at " + std::to_string(op.time));
  // For 6 bytes this is 4, so bytes 4 and 5 must still hold the fill byte. For kUntouched it is 0,
  // which puts the whole buffer under that check.
  const size_t whole = op.expect == Expect::kUntouched ? 0 : (op.bytes / 4) * 4;
  for (size_t i = whole; i < bytes.size(); ++i) {
    ASSERT_EQ(bytes[i], kUntouchedByte) << "byte " << i << " was touched";
  }
  if (op.expect == Expect::kSilent) {
    // Compared as bytes, so silence has to be positive zero; -0.0f would fail on its sign bit.
    for (size_t i = 0; i < whole; ++i) ASSERT_EQ(bytes[i], 0) << "byte " << i;
  }
  if (op.expect == Expect::kServed) {
    size_t frame = 0;
    for (const Segment& segment : op.served) {
      for (std::int64_t k = 0; k < segment.frames; ++k, ++frame) {
        float sample;
        std::memcpy(&sample, bytes.data() + frame * 4, 4);
        ASSERT_EQ(sample, Sample(segment.source_time + k, segment.tag)) << "frame " << frame;
      }
    }
    // Guards the table itself: the segments must add up to the block, or some frames would go
    // unchecked.
    ASSERT_EQ(frame * 4, whole);
  }
}

enum class Path { kHandler, kServer };

class LoopbackCases : public ::testing::TestWithParam<std::tuple<Path, size_t>> {};

// Each run builds its own loopback, with a ring nothing has been written to, so cases do not
// affect each other. A failed assertion in CheckRead leaves only that function, and the later
// steps still run.
TEST_P(LoopbackCases, ReadsAreServedWhollyOrSilentAsTheWritePositionAllows) {
  const auto [path, index] = GetParam();
  const LoopbackCase& c = Cases()[index];
  std::unique_ptr<Loopback> loopback;
  if (path == Path::kHandler) {
    loopback = std::make_unique<HandlerLoopback>();
  } else {
    loopback = std::make_unique<HostLoopback>();
  }
  for (size_t i = 0; i < c.ops.size(); ++i) {
    const Op& op = c.ops[i];
    if (op.write) {
      loopback->Write(op.time, WriteBytes(op));
    } else {
      std::vector<unsigned char> bytes(op.bytes, kUntouchedByte);
      loopback->Read(op.time, op.client, bytes);
      CheckRead(op, bytes, i);
    }
  }
}

// Every case runs against the handler; the server moves whole frames only.
std::vector<std::tuple<Path, size_t>> Runs() {
  // The twelve cases make 23 runs, as the one with partial frames is left out for the server.
  std::vector<std::tuple<Path, size_t>> runs;
  for (size_t i = 0; i < Cases().size(); ++i) {
    runs.emplace_back(Path::kHandler, i);
    if (Cases()[i].whole_frames_only) runs.emplace_back(Path::kServer, i);
  }
  return runs;
}

// The path prefix keeps names unique when a case runs twice, and case names must hold only
// letters, digits and underscores to be valid here.
INSTANTIATE_TEST_SUITE_P(
    Table, LoopbackCases, ::testing::ValuesIn(Runs()), [](const auto& test_info) {
      return std::string(std::get<0>(test_info.param) == Path::kHandler ? "handler_" : "server_") +
             Cases()[std::get<1>(test_info.param)].name;
    });

// The stream controls act around the ring, as the server orders a cycle:
// the output's volume and mute before the write, the input's after the read
// and on that client's copy only.
class StreamControls : public ::testing::Test {
 protected:
  void SetUp() override { device_ = dortalune_test::StartFreshDriver(host_, {1, 2}); }

  // Finds a control by class and scope rather than by a fixed ID, since input and output each have
  // a volume and a mute of the same class.
  AudioObjectID Control(AudioClassID type, AudioObjectPropertyScope scope) {
    for (AudioObjectID control :
         host_.ObjectListProperty(device_, GlobalAddress(kAudioObjectPropertyControlList))
             .value_or(std::vector<AudioObjectID>{})) {
      if (host_.Property<UInt32>(control, GlobalAddress(kAudioObjectPropertyClass)) == type &&
          host_.Property<UInt32>(control, GlobalAddress(kAudioControlPropertyScope)) == scope) {
        return control;
      }
    }
    ADD_FAILURE() << "no such control";
    return kAudioObjectUnknown;
  }

  void SetMute(AudioObjectPropertyScope scope, bool muted) {
    const UInt32 value = muted ? 1 : 0;
    ASSERT_EQ(host_.SetProperty(Control(kAudioMuteControlClassID, scope),
                                GlobalAddress(kAudioBooleanControlPropertyValue), value),
              kAudioHardwareNoError);
  }

  void SetDecibels(AudioObjectPropertyScope scope, Float32 decibels) {
    ASSERT_EQ(host_.SetProperty(Control(kAudioVolumeControlClassID, scope),
                                GlobalAddress(kAudioLevelControlPropertyDecibelValue), decibels),
              kAudioHardwareNoError);
  }

  std::vector<Float32> Write(double time, std::vector<Float32> mix) {
    EXPECT_EQ(host_.RunOutputCycle(device_, 1, time, mix), kAudioHardwareNoError);
    return mix;
  }

  std::vector<Float32> Read(double time, size_t frames, UInt32 client) {
    // The fill value lies outside -1 to 1, so a sample the cycle failed to set cannot match an
    // expected one.
    std::vector<Float32> buffer(frames, -7.0f);
    EXPECT_EQ(host_.RunInputCycle(device_, client, time, buffer), kAudioHardwareNoError);
    return buffer;
  }

  sim::PluginHost host_;
  AudioObjectID device_ = kAudioObjectUnknown;
};

TEST_F(StreamControls, OutputVolumeLimitsSamplesBeforeTheyEnterTheRing) {
  Write(100, {2.0f, -3.0f, 0.25f, -1.0f, 1.5f, 1.0f});
  EXPECT_EQ(Read(100, 6, 1), (std::vector<Float32>{1.0f, -1.0f, 0.25f, -1.0f, 1.0f, 1.0f}));
}

// Both clients read the same block because the cleaning has to happen before the ring; infinities
// are limited to 1 and -1 like other large samples.
TEST_F(StreamControls, OutputVolumeTurnsANaNIntoSilenceForEveryClient) {
  const Float32 nan = std::numeric_limits<Float32>::quiet_NaN();
  const Float32 inf = std::numeric_limits<Float32>::infinity();
  Write(100, {nan, -nan, inf, -inf, 0.5f});
  const std::vector<Float32> expected = {0.0f, 0.0f, 1.0f, -1.0f, 0.5f};
  EXPECT_EQ(Read(100, 5, 1), expected);
  EXPECT_EQ(Read(100, 5, 2), expected);
}

TEST_F(StreamControls, OutputVolumeAndMuteShapeWhatTheRingKeeps) {
  SetDecibels(kAudioObjectPropertyScopeOutput, -6.0f);
  // About 0.501, so 0.5 is kept as roughly 0.251.
  const Float32 gain = std::pow(10.0f, -6.0f / 20.0f);
  Write(100, {0.5f, -0.5f});
  const std::vector<Float32> scaled = Read(100, 2, 1);
  EXPECT_FLOAT_EQ(scaled[0], 0.5f * gain);
  EXPECT_FLOAT_EQ(scaled[1], -0.5f * gain);

  SetDecibels(kAudioObjectPropertyScopeOutput, 0.0f);
  SetMute(kAudioObjectPropertyScopeOutput, true);
  Write(102, {0.5f, 0.5f});
  // Unmuted before the read, so the zeros can only come from what the ring stored.
  SetMute(kAudioObjectPropertyScopeOutput, false);
  EXPECT_EQ(Read(102, 2, 1), (std::vector<Float32>{0.0f, 0.0f}));
}

TEST_F(StreamControls, InputVolumeAndMuteActOnOneClientsCopyOnly) {
  Write(100, {0.5f, -0.25f});
  SetMute(kAudioObjectPropertyScopeInput, true);
  EXPECT_EQ(Read(100, 2, 1), (std::vector<Float32>{0.0f, 0.0f}));
  SetMute(kAudioObjectPropertyScopeInput, false);
  // The full samples show that muting client 1's read did not alter the ring.
  EXPECT_EQ(Read(100, 2, 2), (std::vector<Float32>{0.5f, -0.25f}));

  SetDecibels(kAudioObjectPropertyScopeInput, -96.0f);
  const std::vector<Float32> quiet = Read(100, 2, 1);
  // -96 dB is a gain of about 1.6e-5, which takes 0.5 to about 8e-6.
  EXPECT_LT(std::fabs(quiet[0]), 1e-4f);
  SetDecibels(kAudioObjectPropertyScopeInput, 0.0f);
  EXPECT_EQ(Read(100, 2, 2), (std::vector<Float32>{0.5f, -0.25f}));
}

// Loads the module itself instead of using StartFreshDriver, because the first cycle must run with
// a client added but not yet started.
TEST(ServerCycles, NeedRunningIOAndLeaveTheRingAcrossRestarts) {
  sim::PluginHost host;
  ASSERT_TRUE(host.LoadFolder(dortalune_test::FreshPluginFolder().string()).empty());
  const AudioObjectID device = host.DeviceIDs().at(0);
  ASSERT_EQ(host.AddClient(device, 1), kAudioHardwareNoError);
  std::vector<Float32> block = {0.125f, 0.25f};
  EXPECT_EQ(host.RunOutputCycle(device, 1, 10, block), kAudioHardwareNotRunningError);

  ASSERT_EQ(host.StartIO(device, 1), kAudioHardwareNoError);
  EXPECT_EQ(host.Property<UInt32>(device, GlobalAddress(kAudioDevicePropertyDeviceIsRunning)), 1u);
  ASSERT_EQ(host.RunOutputCycle(device, 1, 10, block), kAudioHardwareNoError);
  ASSERT_EQ(host.StopIO(device, 1), kAudioHardwareNoError);
  EXPECT_EQ(host.StopIO(device, 1), kAudioHardwareNotRunningError);
  ASSERT_EQ(host.StartIO(device, 1), kAudioHardwareNoError);

  std::vector<Float32> read(2, -1.0f);
  // The block written before the stop must still be readable, so restarting IO may clear neither
  // the samples nor the write position.
  ASSERT_EQ(host.RunInputCycle(device, 1, 10, read), kAudioHardwareNoError);
  EXPECT_EQ(read, block);
  // Client 99 was never added, which gives a different error from a known client that is not
  // running.
  EXPECT_EQ(host.RunInputCycle(device, 99, 10, read), kAudioHardwareIllegalOperationError);
  const std::optional<Float64> now = host.CurrentSampleTime(device, 1);
  ASSERT_TRUE(now.has_value());
  EXPECT_GE(*now, 0.0);
}

}  // namespace
