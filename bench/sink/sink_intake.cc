// End-to-end figures of dortalune-native-sink, run as the host application
// runs it (a pipe on its standard input) against the simulated audio system
// with the virtual microphone's plug-in loaded:
//
//  1. real time: 480-frame packets (10 ms of audio each) written at the rate
//     of the audio for 10 seconds; the sink's CPU time (user + system, its
//     render thread and the simulated server included) per second of audio;
//  2. top intake: the same packets written as fast as the pipe takes them;
//     packets per second through the sink, beside `cat` moving the same
//     bytes through the same kind of pipe in the same run.
//
// Usage: dortalune_sink_intake_bench [seconds of real-time audio] [packets for the
// intake run]. Prints figures; asserts nothing.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kFrames = 480;

struct Child {
  pid_t pid = -1;
  int stdin_fd = -1;
};

// Starts `argv` with a pipe on its standard input and its standard output
// going to `out_path`.
Child spawn(const std::vector<std::string>& argv, const char* out_path) {
  int fds[2];
  if (::pipe(fds) != 0) std::abort();
  const pid_t pid = ::fork();
  if (pid < 0) std::abort();
  if (pid == 0) {
    ::dup2(fds[0], STDIN_FILENO);
    const int out = ::open(out_path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(out, STDOUT_FILENO);
    ::close(fds[0]);
    ::close(fds[1]);
    ::close(out);
    std::vector<char*> args;
    for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  ::close(fds[0]);
  return {pid, fds[1]};
}

void writeAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      std::perror("write");
      std::exit(1);
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
}

struct Ended {
  int status;
  double cpu_seconds;
};

Ended finish(Child& child) {
  ::close(child.stdin_fd);
  int status = 0;
  struct rusage usage {};
  ::wait4(child.pid, &status, 0, &usage);
  const double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  return {status, cpu};
}

std::string packetBytes(std::uint32_t index) {
  std::string bytes(4 + 4 * kFrames, '\0');
  std::memcpy(bytes.data(), &kFrames, 4);
  for (std::uint32_t i = 0; i < kFrames; ++i) {
    const float sample = 0.25f * static_cast<float>((index * kFrames + i) % 97) / 97.0f;
    std::memcpy(bytes.data() + 4 + 4 * i, &sample, 4);
  }
  return bytes;
}

std::string lastLine(const char* path) {
  FILE* file = std::fopen(path, "r");
  if (file == nullptr) return "";
  char line[512];
  std::string last;
  while (std::fgets(line, sizeof line, file) != nullptr) last = line;
  std::fclose(file);
  if (!last.empty() && last.back() == '\n') last.pop_back();
  return last;
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
  const long intake_packets = argc > 2 ? std::atol(argv[2]) : 200000;
  ::signal(SIGPIPE, SIG_IGN);
  const std::string out_path = "/tmp/dortalune-sink-bench." + std::to_string(::getpid());

  // 1. Real time.
  {
    Child sink = spawn({SINK_BIN}, out_path.c_str());
    const long packets = seconds * 100L;
    const auto start = Clock::now();
    for (long i = 0; i < packets; ++i) {
      std::this_thread::sleep_until(start + std::chrono::milliseconds(10 * i));
      const std::string bytes = packetBytes(static_cast<std::uint32_t>(i));
      writeAll(sink.stdin_fd, bytes.data(), bytes.size());
    }
    const Ended ended = finish(sink);
    std::printf("real time: %d s of audio in %ld packets of %u frames\n", seconds, packets,
                kFrames);
    std::printf("  sink CPU time: %.1f ms per second of audio (%.2f%% of one core), exit %d\n",
                1000.0 * ended.cpu_seconds / seconds, 100.0 * ended.cpu_seconds / seconds,
                WEXITSTATUS(ended.status));
    std::printf("  last line: %s\n", lastLine(out_path.c_str()).c_str());
  }

  // 2. Top intake, sink and cat through the same pipe kind, same bytes.
  std::string stream;
  stream.reserve(static_cast<size_t>(intake_packets) * (4 + 4 * kFrames));
  const std::string one = packetBytes(1);
  for (long i = 0; i < intake_packets; ++i) stream += one;
  const double megabytes = static_cast<double>(stream.size()) / 1e6;
  struct Run {
    const char* name;
    std::vector<std::string> argv;
  };
  const Run runs[] = {{"dortalune-native-sink", {SINK_BIN}}, {"cat", {"/bin/cat"}}};
  std::printf("top intake: %ld packets of %u frames (%.1f MB)\n", intake_packets, kFrames,
              megabytes);
  for (const Run& run : runs) {
    const auto start = Clock::now();
    Child child = spawn(run.argv, "/dev/null");
    constexpr size_t kChunk = 1 << 16;
    for (size_t at = 0; at < stream.size(); at += kChunk) {
      writeAll(child.stdin_fd, stream.data() + at, std::min(kChunk, stream.size() - at));
    }
    const Ended ended = finish(child);
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("  %-22s %10.0f packets/s  %8.1f MB/s  (%.3f s wall, %.3f s CPU, exit %d)\n",
                run.name, static_cast<double>(intake_packets) / wall, megabytes / wall, wall,
                ended.cpu_seconds, WEXITSTATUS(ended.status));
  }
  std::remove(out_path.c_str());
  return 0;
}
