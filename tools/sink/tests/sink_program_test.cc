// dortalune-native-sink as the host application meets it: the built binary
// with piped standard streams, against the simulated audio system.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "pcm_stream.h"
#include "testing/subprocess.h"

namespace {

using kd::testing::ProcessOptions;
using kd::testing::ProcessResult;
using kd::testing::RunProcess;
using kd::testing::Subprocess;

// The whole of standard error after a usage error, including the newline.
const std::string kUsage =
    "ERROR Usage: dortalune-native-sink [--device-uid com.dortalune.audio.virtualmic]\n";
// Printed only after the output unit has started: a run whose set-up fails, even at the start
// call, leaves standard output empty.
const std::string kReady = "READY com.dortalune.audio.virtualmic\n";

using dortalune::testing::fileBytes;
using dortalune::testing::headerBytes;
using dortalune::testing::packetBytes;

// Each packet takes 4 + 4 * frames bytes, so packets(3, 480) is 3 * 1924 = 5772 bytes.
std::string packets(size_t count, size_t frames) {
  std::string bytes;
  for (size_t i = 0; i < count; ++i) bytes += packetBytes(std::vector<float>(frames, 0.25f));
  return bytes;
}

// getline drops the newlines, so text with and without a final newline gives the same result. A
// test that cares about the last newline has to check it on the raw text.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) result.push_back(line);
  return result;
}

// A temporary file path, removed with the fixture.
class TempPath {
 public:
  explicit TempPath(const std::string& stem) {
    const char* dir = std::getenv("TMPDIR");
    // The process id keeps test programs running side by side apart, and the counter keeps paths
    // within one program apart.
    path_ = std::string(dir != nullptr ? dir : "/tmp") + "/" + stem + "." +
            std::to_string(::getpid()) + "." + std::to_string(counter_++);
    // A file left by an earlier process with the same id would otherwise be read as this run's
    // journal.
    std::remove(path_.c_str());
  }
  ~TempPath() { std::remove(path_.c_str()); }
  const std::string& path() const { return path_; }

 private:
  static inline int counter_ = 0;
  std::string path_;
};

// The simulated system of most tests: no plug-ins, one stand-in device with
// the virtual microphone's UID, and units that never render, so statistics
// depend only on the packets.
ProcessOptions quietSystem(std::vector<std::string> args = {}) {
  ProcessOptions options;
  options.args = std::move(args);
  options.env["DORTALUNE_SIM_PLUGIN_DIR"] = "none";
  options.env["DORTALUNE_SIM_DEVICE_1_NAME"] = "Stand-in Mic";
  options.env["DORTALUNE_SIM_DEVICE_1_UID"] = "com.dortalune.audio.virtualmic";
  options.env["DORTALUNE_SIM_OUTPUT_UNIT_PACING"] = "manual";
  return options;
}

struct Expected {
  std::string out;
  std::string err;
  int status;
};

// Both streams are compared whole, so one extra or missing line fails the run.
void expectRun(const ProcessResult& result, const Expected& expected) {
  EXPECT_EQ(result.out, expected.out);
  EXPECT_EQ(result.err, expected.err);
  EXPECT_EQ(result.exit_code, expected.status);
  EXPECT_EQ(result.signal, 0);
}

struct CommandLineCase {
  std::vector<std::string> args;
  Expected expected;
};

TEST(SinkProgramTest, CommandLine) {
  const std::vector<CommandLineCase> cases = {
      {{}, {kReady, "", 0}},
      {{"--device-uid", "com.dortalune.audio.virtualmic"}, {kReady, "", 0}},
      {{"--device-uid", "missing.a", "--device-uid", "second.b"}, {"READY second.b\n", "", 0}},
      {{"--device-uid", "--device-uid"}, {"READY --device-uid\n", "", 0}},
      {{"--device-uid"}, {"", kUsage, 2}},
      {{"com.dortalune.audio.virtualmic"}, {"", kUsage, 2}},
      {{"--verbose"}, {"", kUsage, 2}},
      {{"--device-uid=second.b"}, {"", kUsage, 2}},
      {{"--device-uid", "second.b", "--device-uid"}, {"", kUsage, 2}},
      {{"--device-uid", "second.b", "extra"}, {"", kUsage, 2}},
      {{"--device-uid", "missing.a"}, {"", "ERROR CoreAudio device not found: missing.a\n", 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "(no arguments)"
                                : c.args[0] + " ... (" + std::to_string(c.args.size()) + ")");
    TempPath journal("sink-journal");
    ProcessOptions options = quietSystem(c.args);
    // These two devices exist so that READY can name them. The UID missing.a is left undefined on
    // purpose.
    options.env["DORTALUNE_SIM_DEVICE_2_UID"] = "second.b";
    options.env["DORTALUNE_SIM_DEVICE_3_UID"] = "--device-uid";
    options.env["DORTALUNE_SIM_TOOLBOX_JOURNAL"] = journal.path();
    expectRun(RunProcess(SINK_BIN, "", options), c.expected);
    // Arguments are checked before any audio call, so the journal has no entries. fileBytes also
    // gives an empty string when the file was never created.
    if (c.expected.status == 2) {
      EXPECT_EQ(fileBytes(journal.path()), "") << "a usage error created an output unit";
    }
  }
}

struct SetUpCase {
  std::map<std::string, std::string> env;
  std::string err;
};

// Each case makes one set-up step fail and expects no READY line, even though packets are waiting
// on standard input. The reported status is not always the injected one: the failing size read is
// expected as -1, while the failing list read passes its -3 through.
TEST(SinkProgramTest, SetUpFailuresEndWithStatusOneAndTheErrorText) {
  const std::vector<SetUpCase> cases = {
      {{{"DORTALUNE_SIM_TOOLBOX_FAULTS", "find=0"}},
       "ERROR AVAudioEngine did not expose an output audio unit.\n"},
      {{{"DORTALUNE_SIM_TOOLBOX_FAULTS", "new=0"}},
       "ERROR Creating CoreAudio output unit failed with CoreAudio status 0.\n"},
      {{{"DORTALUNE_SIM_TOOLBOX_FAULTS", "enable-io-output=-10879"}},
       "ERROR Enabling output failed with CoreAudio status -10879.\n"},
      {{{"DORTALUNE_SIM_DEVICE_LIST_SIZE_STATUS", "1852797029"}},
       "ERROR Reading CoreAudio device list size failed with CoreAudio status -1.\n"},
      {{{"DORTALUNE_SIM_DEVICE_LIST_DATA_STATUS", "-3"}},
       "ERROR Reading CoreAudio device list failed with CoreAudio status -3.\n"},
      {{{"DORTALUNE_SIM_TOOLBOX_FAULTS", "current-device=-10851"}},
       "ERROR Selecting Kelvarine Virtual Mic output failed with CoreAudio status -10851.\n"},
      {{{"DORTALUNE_SIM_TOOLBOX_FAULTS", "initialize=-10867"}},
       "ERROR Initializing output unit failed with CoreAudio status -10867.\n"},
      {{{"DORTALUNE_SIM_TOOLBOX_FAULTS", "start=2003329396"}},
       "ERROR Starting output unit failed with CoreAudio status 2003329396.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    TempPath journal("sink-journal");
    ProcessOptions options = quietSystem();
    // Laid over the quiet system, so each case differs from a working run only in its fault.
    for (const auto& [name, value] : c.env) options.env[name] = value;
    options.env["DORTALUNE_SIM_TOOLBOX_JOURNAL"] = journal.path();
    expectRun(RunProcess(SINK_BIN, packets(3, 10), options), {"", c.err, 1});
    const auto calls = lines(fileBytes(journal.path()));
    // The journal is empty when the failure comes before a unit exists. Once one was created, it
    // must be stopped, uninitialized and disposed in that order, even if it was never started.
    if (!calls.empty()) {
      // The creation plus the three closing calls make 4. The check has to stop the test here, as
      // the iterator arithmetic below needs at least 3 entries.
      ASSERT_GE(calls.size(), 4u);
      EXPECT_EQ(calls.front(), "new #1");
      EXPECT_EQ(std::vector<std::string>(calls.end() - 3, calls.end()),
                (std::vector<std::string>{"stop #1", "uninitialize #1", "dispose #1"}));
    }
  }
}

struct StreamCase {
  std::string name;
  std::string input;
  std::string err;
  int status;
};

// Input may end between packets or inside a frame count, and both are a normal end with status 0.
// Once a count is complete it must lie in 1 to 4800 and its whole payload must follow, or the sink
// ends with status 2. The 4801 case supplies all 4801 * 4 = 19204 payload bytes, so only the count
// can be at fault; the truncated case gives 39 of the 40 bytes that 10 frames need.
TEST(SinkProgramTest, PacketStream) {
  const std::vector<StreamCase> cases = {
      {"empty input", "", "", 0},
      {"ends inside a frame count", std::string("\x05\x00", 2), "", 0},
      {"ends after a packet and 3 header bytes", packets(1, 2) + std::string("\x01\x00\x00", 3), "",
       0},
      {"frame count 0", headerBytes(0), "ERROR invalid PCM frame count 0\n", 2},
      {"frame count 4801", headerBytes(4801) + std::string(19204, '\0'),
       "ERROR invalid PCM frame count 4801\n", 2},
      {"frame count FF FF FF FF", headerBytes(0xFFFFFFFFu),
       "ERROR invalid PCM frame count 4294967295\n", 2},
      {"one-frame packet", std::string("\x01\x00\x00\x00", 4) + std::string(4, '\x11'), "", 0},
      {"4800-frame packet", std::string("\xC0\x12\x00\x00", 4) + std::string(19200, '\x22'), "", 0},
      {"truncated payload", headerBytes(10) + std::string(39, '\x01'),
       "ERROR truncated PCM packet\n", 2},
      {"payload missing", headerBytes(10), "ERROR truncated PCM packet\n", 2},
      {"bad count after good packets", packets(3, 480) + headerBytes(0),
       "ERROR invalid PCM frame count 0\n", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // READY is expected even for bad input, because set-up is finished before the first packet is
    // judged.
    expectRun(RunProcess(SINK_BIN, c.input, quietSystem()), {kReady, c.err, c.status});
  }
}

// A read of standard input that fails is no end of input: the sink names the
// failure and ends at once, without tearing the sink down.
TEST(SinkProgramTest, AFailingReadOfStandardInputEndsWithStatusOne) {
  TempPath journal("sink-journal");
  // The shell receives the sink's path as $0 and opens the root directory as its standard input,
  // which can be opened but not read as a file. exec replaces the shell, so the status and the
  // output checked below are the sink's own.
  ProcessOptions options = quietSystem({"-c", "exec \"$0\" </", SINK_BIN});
  options.env["DORTALUNE_SIM_TOOLBOX_JOURNAL"] = journal.path();
  expectRun(RunProcess("/bin/sh", "", options),
            {kReady, "ERROR standard input: Is a directory\n", 1});
  const auto calls = lines(fileBytes(journal.path()));
  ASSERT_FALSE(calls.empty());
  // Had the sink been torn down, stop, uninitialize and dispose would follow this entry.
  EXPECT_EQ(calls.back(), "start #1");
}

struct StatsCase {
  std::string name;
  std::string input;
  std::vector<std::string> stats;
};

// Nothing is rendered here, so rendered and underrun stay 0 and the rest is plain arithmetic: 50
// packets of 100 frames are 5000, of which 4800 stay pending and the oldest 200 are dropped. No
// line is printed at the end of input, so 24 packets give none and 74 give two; the truncated
// packet does not count as the 75th.
TEST(SinkProgramTest, StatsAfterEvery25thPacket) {
  // 24 single frames and then 4800 more make 4824, so the last packet pushes out exactly the 24
  // earlier frames.
  std::string mixed;
  for (int i = 0; i < 24; ++i) mixed += packetBytes({0.5f});
  mixed += packetBytes(std::vector<float>(4800, -0.5f));
  const std::vector<StatsCase> cases = {
      {"24 packets", packets(24, 100), {}},
      {"25 packets",
       packets(25, 100),
       {"STATS received=25 accepted=25 rendered=0 dropped=0 pending=2500 underrun=0"}},
      {"50 packets, the ring overflows",
       packets(50, 100),
       {"STATS received=25 accepted=25 rendered=0 dropped=0 pending=2500 underrun=0",
        "STATS received=50 accepted=50 rendered=0 dropped=200 pending=4800 underrun=0"}},
      {"one-frame packets and a 4800-frame packet",
       mixed,
       {"STATS received=25 accepted=25 rendered=0 dropped=24 pending=4800 underrun=0"}},
      {"74 packets and a truncated one",
       packets(74, 1) + headerBytes(2) + "1234",
       {"STATS received=25 accepted=25 rendered=0 dropped=0 pending=25 underrun=0",
        "STATS received=50 accepted=50 rendered=0 dropped=0 pending=50 underrun=0"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ProcessResult result = RunProcess(SINK_BIN, c.input, quietSystem());
    std::vector<std::string> expected = {"READY com.dortalune.audio.virtualmic"};
    expected.insert(expected.end(), c.stats.begin(), c.stats.end());
    EXPECT_EQ(lines(result.out), expected);
    // lines() cannot tell whether the last line was ended, so this is checked on the raw output.
    EXPECT_EQ(result.out.back(), '\n');
  }
}

TEST(SinkProgramTest, PacketsArrivingInPiecesAreReadAsWhole) {
  std::string input;
  // Each packet is 4 + 3 * 4 = 16 bytes. Neither 3 nor 7 divides 16, so those pieces cut across
  // counts, samples and packet borders.
  for (int i = 0; i < 25; ++i) input += packetBytes({0.1f * static_cast<float>(i), -0.5f, 0.75f});
  for (size_t piece : {size_t{1}, size_t{3}, size_t{7}}) {
    SCOPED_TRACE(piece);
    Subprocess sink(SINK_BIN, quietSystem());
    // Waiting for READY first means that the pieces are written to a sink that has finished its
    // set-up.
    EXPECT_EQ(sink.ReadStdoutLine(), kReady);
    for (size_t at = 0; at < input.size(); at += piece) {
      ASSERT_TRUE(sink.Write(input.substr(at, piece)));
      // The pause gives the sink time to read a piece before the next one joins it in the pipe.
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    // Standard input is still open here, so the line must be written out as soon as the 25th
    // packet is in, not held back until exit. 25 packets of 3 frames leave 75 pending.
    EXPECT_EQ(sink.ReadStdoutLine(),
              "STATS received=25 accepted=25 rendered=0 dropped=0 pending=75 underrun=0\n");
    // A count split across writes, then the end of input inside the next one.
    ASSERT_TRUE(sink.Write(std::string("\x01", 1)));
    const ProcessResult result = sink.Finish();
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exit_code, 0);
  }
}

// The last journal entry tells the two endings apart. After a normal end of input the unit is
// closed down to dispose; after an invalid count or a truncated payload the process ends with the
// unit still started, so the start call stays last.
TEST(SinkProgramTest, EndOfInputTearsTheSinkDownAndBadPacketsDoNot) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {packets(2, 10), "dispose #1"},
      {packets(2, 10) + headerBytes(0), "start #1"},
      {packets(2, 10) + headerBytes(5) + "abc", "start #1"},
  };
  for (const auto& [input, last] : cases) {
    TempPath journal("sink-journal");
    ProcessOptions options = quietSystem();
    options.env["DORTALUNE_SIM_TOOLBOX_JOURNAL"] = journal.path();
    RunProcess(SINK_BIN, input, options);
    const auto calls = lines(fileBytes(journal.path()));
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), last);
    // Only the normal ending has closing calls, and their order matters as well as the final one.
    if (last == "dispose #1") {
      ASSERT_GE(calls.size(), 3u);
      EXPECT_EQ(std::vector<std::string>(calls.end() - 3, calls.end()),
                (std::vector<std::string>{"stop #1", "uninitialize #1", "dispose #1"}));
    }
  }
}

// With the unit rendering at its own pace, the split between rendered, dropped and pending changes
// from run to run. The test therefore checks only what holds at any pace: the packet counts, the
// sum of the three and the format of the numbers.
TEST(SinkProgramTest, StatsWhileTheUnitRenders) {
  ProcessOptions options = quietSystem();
  // Removes the manual pacing that quietSystem sets, which is what keeps the unit from rendering
  // in the other tests.
  options.env.erase("DORTALUNE_SIM_OUTPUT_UNIT_PACING");
  const ProcessResult result = RunProcess(SINK_BIN, packets(50, 480), options);
  EXPECT_EQ(result.exit_code, 0);
  const auto out = lines(result.out);
  // The READY line and one STATS line for each 25 of the 50 packets. The loop below starts at 1 to
  // skip READY, so line i must report 25 * i packets.
  ASSERT_EQ(out.size(), 3u);
  const std::regex stats(
      "STATS received=(\\d+) accepted=(\\d+) rendered=(\\d+) dropped=(\\d+) pending=(\\d+) "
      "underrun=(\\d+)");
  for (size_t i = 1; i < out.size(); ++i) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(out[i], m, stats)) << out[i];
    const std::uint64_t received = std::stoull(m[1]);
    EXPECT_EQ(received, 25 * i);
    EXPECT_EQ(std::stoull(m[2]), received);
    // Every stored frame is rendered, dropped or still pending.
    EXPECT_EQ(std::stoull(m[3]) + std::stoull(m[4]) + std::stoull(m[5]), received * 480);
    // The pattern's \d+ would also accept 007, so each of the six groups is checked here: a number
    // may begin with 0 only if it is 0 itself.
    for (size_t g = 1; g <= 6; ++g) {
      EXPECT_TRUE(m[g].str() == "0" || m[g].str()[0] != '0') << "leading zero in " << out[i];
    }
  }
}

}  // namespace
