// dortalune-native-sink: plays mono 48 kHz 32-bit float PCM, read from
// standard input as packets prefixed by their frame count, into the audio
// device with the requested UID (by default the virtual microphone).
//
// Standard output gets "READY <uid>" once the output unit runs and a "STATS"
// line after every 25th packet; standard error gets one "ERROR" line before a
// fatal exit. Exit status: 0 at the end of input, 1 when the sink cannot be
// set up or standard input cannot be read, 2 on a bad command line or a bad
// packet.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sink/byte_source.h"
#include "sink/command_line.h"
#include "sink/dortalune_sink.h"
#include "sink/line_writer.h"
#include "sink/pcm_reader.h"
#include "sink/sink_error.h"

namespace {

using dortalune::DortaluneSink;

const std::string_view dortaluneDeviceUID = "com.dortalune.audio.virtualmic";
constexpr std::uint64_t statusReportInterval = 25;

// Ends the process at once, without tearing anything down.
[[noreturn]] void fail(std::string_view message, int status) {
  dortalune::writeLine(std::string("ERROR ").append(message), STDERR_FILENO);
  std::_Exit(status);
}

// A failed read of standard input ends the program; the end of input does
// not.
void failIfUnreadable(const dortalune::FileDescriptorSource& input) {
  if (input.failure() != 0) {
    fail(std::string("standard input: ").append(std::strerror(input.failure())), 1);
  }
}

std::string statsLine(std::uint64_t received, const dortalune::SinkStats& stats) {
  std::string line = "STATS received=" + std::to_string(received);
  line += " accepted=" + std::to_string(stats.acceptedPackets);
  line += " rendered=" + std::to_string(stats.renderedFrames);
  line += " dropped=" + std::to_string(stats.droppedFrames);
  line += " pending=" + std::to_string(stats.pendingFrames);
  line += " underrun=" + std::to_string(stats.underrunFrames);
  return line;
}

void run(std::span<const char* const> arguments) {
  const auto uid = dortalune::deviceUIDFromArguments(arguments, dortaluneDeviceUID);
  if (!uid) fail(dortalune::SinkError::invalidArguments().errorDescription(), 2);

  auto created = DortaluneSink::create(*uid);
  if (!created.ok()) fail(created.error().errorDescription(), 1);
  std::unique_ptr<DortaluneSink> sink = std::move(created).value();
  dortalune::writeLine("READY " + *uid, STDOUT_FILENO);

  dortalune::FileDescriptorSource input(STDIN_FILENO);
  dortalune::PcmReader reader(input);
  std::vector<float> samples;
  samples.reserve(static_cast<std::size_t>(DortaluneSink::maximumPacketFrames));
  std::uint64_t received = 0;
  for (;;) {
    const auto header = reader.readExactly(4);
    if (!header) {
      failIfUnreadable(input);
      break;
    }
    const std::int64_t frames = dortalune::framesFromHeader(*header);
    if (frames < 1 || frames > DortaluneSink::maximumPacketFrames) {
      fail("invalid PCM frame count " + std::to_string(frames), 2);
    }
    const auto payload = reader.readExactly(4 * frames);
    if (!payload) {
      failIfUnreadable(input);
      fail("truncated PCM packet", 2);
    }
    dortalune::samplesFromPayload(*payload, samples);
    sink->enqueue(samples);
    ++received;
    if (received % statusReportInterval == 0) {
      dortalune::writeLine(statsLine(received, sink->stats()), STDOUT_FILENO);
    }
  }
  // The end of input: the sink is torn down here, stored samples unplayed.
}

}  // namespace

int main(int argc, char** argv) {
  run(std::span<const char* const>(argv + 1, static_cast<std::size_t>(argc > 0 ? argc - 1 : 0)));
  return 0;
}
