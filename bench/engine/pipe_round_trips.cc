// Round trips through the engine's pipes, end to end: a driver that starts
// the built engine (and, beside it, a minimal framed echo loop with the same
// system-call pattern), streams frames into its standard input from one
// thread while reading every response on another, and reports commands per
// second and the child's peak resident set size.
//
//   kelvarine_pipe_bench [getSnapshot count] [configureGraph count] [rounds]
//
// Each measurement is taken over `rounds` runs (7 unless given); on a shared
// machine more, shorter rounds give a steadier median ratio.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "decoder.h"
#include "engine_program.h"
#include "graph/graph.h"
#include "graph_workload.h"
#include "json_test_support.h"
#include "response_encoder.h"

namespace {

// A fixed bench-only token; the engine never shows it.
const std::string kToken(48, 't');

std::string frame(const std::string& json) {
  const auto n = static_cast<std::uint32_t>(json.size());
  std::string out;
  out.reserve(json.size() + 4);
  out.push_back(static_cast<char>(n >> 24));
  out.push_back(static_cast<char>((n >> 16) & 0xFF));
  out.push_back(static_cast<char>((n >> 8) & 0xFF));
  out.push_back(static_cast<char>(n & 0xFF));
  out += json;
  return out;
}

std::string command(const std::string& id, std::uint64_t generation, const std::string& rest) {
  return frame(R"({"protocolVersion":1,"requestId":")" + id + R"(","generation":)" +
               std::to_string(generation) + "," + rest + "}");
}

struct Run {
  double seconds = 0;
  std::size_t responses = 0;
  long peak_rss_kib = 0;
  int status = -1;
};

// The child's peak resident set size so far, from its own memory map (a
// forked child's rusage would also count the pages it shared with us).
long peak_rss_kib(pid_t pid) {
  const std::string path = "/proc/" + std::to_string(pid) + "/status";
  FILE* status = std::fopen(path.c_str(), "r");
  if (status == nullptr) return -1;
  long kib = -1;
  char line[256];
  while (std::fgets(line, sizeof line, status) != nullptr) {
    if (std::sscanf(line, "VmHWM: %ld kB", &kib) == 1) break;
  }
  std::fclose(status);
  return kib;
}

// Starts `path`, feeds it `input` from one thread while this one counts the
// response frames, takes the child's peak memory once `expected` responses
// have arrived, then closes its stdin and reaps it.
Run run_child(const char* path, const std::string& input, std::size_t expected) {
  int to_child[2];
  int from_child[2];
  if (pipe(to_child) != 0 || pipe(from_child) != 0) std::abort();
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(to_child[0], 0);
    dup2(from_child[1], 1);
    close(to_child[0]);
    close(to_child[1]);
    close(from_child[0]);
    close(from_child[1]);
    setenv("KELVARINE_ENGINE_TOKEN", kToken.c_str(), 1);
    execl(path, path, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(to_child[0]);
  close(from_child[1]);
  const auto start = std::chrono::steady_clock::now();
  std::thread writer([fd = to_child[1], &input] {
    const char* p = input.data();
    std::size_t left = input.size();
    while (left > 0) {
      const ssize_t w = write(fd, p, left);
      if (w <= 0) break;
      p += w;
      left -= static_cast<std::size_t>(w);
    }
  });
  Run run;
  std::string pending;
  char buf[65536];
  while (run.responses < expected) {
    const ssize_t n = read(from_child[0], buf, sizeof buf);
    if (n <= 0) break;
    pending.append(buf, static_cast<std::size_t>(n));
    std::size_t at = 0;
    while (pending.size() - at >= 4) {
      const auto* h = reinterpret_cast<const unsigned char*>(pending.data() + at);
      const std::size_t length = (std::size_t{h[0]} << 24) | (std::size_t{h[1]} << 16) |
                                 (std::size_t{h[2]} << 8) | std::size_t{h[3]};
      if (pending.size() - at < 4 + length) break;
      ++run.responses;
      at += 4 + length;
    }
    pending.erase(0, at);
  }
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.peak_rss_kib = peak_rss_kib(pid);
  writer.join();
  close(to_child[1]);
  while (read(from_child[0], buf, sizeof buf) > 0) {
  }
  close(from_child[0]);
  waitpid(pid, &run.status, 0);
  return run;
}

// Graphs per second for the graph benchmark's in-process path: text to value
// tree, tree to graph, validation.
double text_to_validated_graphs_per_second(const std::string& graph, std::size_t count) {
  const auto start = std::chrono::steady_clock::now();
  std::size_t valid = 0;
  for (std::size_t i = 0; i < count; ++i) {
    auto value = kelvarine::json::read_json_value(graph);
    auto read = kelvarine::graph::Graph::from_json(std::move(value).value());
    if (read && read->validate()) ++valid;
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (valid != count) std::abort();
  return static_cast<double>(count) / seconds;
}

// Commands per second for the engine's own path with no pipe in between:
// `stream` cut into reads of 8,192 bytes, decoded, handled and encoded in
// this process.
double in_process_commands_per_second(const std::string& stream, std::size_t commands) {
  const auto start = std::chrono::steady_clock::now();
  kelvarine::protocol::Decoder decoder;
  kelvarine::EngineState state;
  std::size_t answered = 0;
  std::size_t json_bytes = 0;
  // As the engine's loop does: the command list kept from read to read, the
  // answer's buffer from answer to answer.
  std::vector<kelvarine::Command> chunk;
  std::string json;
  for (std::size_t at = 0; at < stream.size(); at += 8192) {
    auto decoded = decoder.push(std::string_view(stream).substr(at, 8192), chunk);
    if (!decoded) std::abort();
    for (kelvarine::Command& command : chunk) {
      auto outcome = kelvarine::handle_command(state, command, kToken);
      json.clear();
      kelvarine::encode_response(
          {std::move(command.requestId), command.generation, std::move(outcome.body)}, json);
      json_bytes += json.size();
      ++answered;
    }
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (answered != commands || json_bytes == 0) std::abort();
  return static_cast<double>(commands) / seconds;
}

// The best of a few runs, so that one scheduling hiccup does not decide.
Run best_of(const char* path, const std::string& input, std::size_t expected, int rounds) {
  Run best;
  for (int i = 0; i < rounds; ++i) {
    Run run = run_child(path, input, expected);
    if (i == 0 || run.seconds < best.seconds) best = run;
  }
  return best;
}

void report(const char* what, const Run& run, std::size_t commands) {
  std::printf("%-44s %10.0f commands/s  %7zu responses  peak RSS %6ld KiB\n", what,
              static_cast<double>(commands) / run.seconds, run.responses, run.peak_rss_kib);
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t snapshots = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 200000;
  const std::size_t graphs = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 2000;
  const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 7;

  const std::string hello =
      command("hello", 0, R"("type":"hello","payload":{"token":")" + kToken + R"("})");
  std::string stream = hello;
  for (std::size_t i = 0; i < snapshots; ++i) {
    stream += command("snap-" + std::to_string(i), i, R"("type":"getSnapshot")");
  }
  // The engine and the echo loop take turns, so that both meet the same
  // load on a shared machine; each keeps its best round, and the ratio of
  // each pair of rounds is reported by its median.
  Run engine;
  Run echo;
  std::vector<double> ratios;
  for (int i = 0; i < rounds; ++i) {
    const Run engine_round = run_child(ENGINE_BIN, stream, snapshots + 1);
    const Run echo_round = run_child(ECHO_BIN, stream, snapshots + 1);
    if (i == 0 || engine_round.seconds < engine.seconds) engine = engine_round;
    if (i == 0 || echo_round.seconds < echo.seconds) echo = echo_round;
    ratios.push_back(echo_round.seconds / engine_round.seconds);
  }
  std::sort(ratios.begin(), ratios.end());
  std::printf("getSnapshot stream: %zu frames, %zu bytes in\n", snapshots + 1, stream.size());
  report("kelvarine-engine", engine, snapshots + 1);
  report("framed echo loop", echo, snapshots + 1);
  std::printf("engine / echo rate: %.1f%% (best rounds), %.1f%% (median of paired rounds)\n",
              100.0 * echo.seconds / engine.seconds, 100.0 * ratios[ratios.size() / 2]);
  double snapshot_path = 0;
  for (int i = 0; i < rounds; ++i) {
    snapshot_path = std::max(snapshot_path, in_process_commands_per_second(stream, snapshots + 1));
  }
  std::printf("%-44s %10.0f commands/s\n\n", "in process: decode, handle, encode", snapshot_path);

  const std::string graph = kelvarine::bench::maximal_graph_json();
  std::string graph_stream = hello;
  for (std::size_t i = 0; i < graphs; ++i) {
    graph_stream += command("graph-" + std::to_string(i), i + 1,
                            R"("type":"configureGraph","payload":{"graph":)" + graph + "}");
  }
  const Run piped = best_of(ENGINE_BIN, graph_stream, graphs + 1, rounds);
  double reading = 0;
  double engine_path = 0;
  for (int i = 0; i < rounds; ++i) {
    reading = std::max(reading, text_to_validated_graphs_per_second(graph, graphs));
    engine_path = std::max(engine_path, in_process_commands_per_second(graph_stream, graphs + 1));
  }
  const double piped_rate = static_cast<double>(graphs + 1) / piped.seconds;
  std::printf("configureGraph stream: %zu frames of %zu graph bytes\n", graphs, graph.size());
  report("kelvarine-engine (pipes)", piped, graphs + 1);
  std::printf("%-44s %10.0f graphs/s\n", "in process: text to validated graph", reading);
  std::printf("%-44s %10.0f graphs/s\n", "in process: decode, handle, encode", engine_path);
  std::printf("pipe path cost over text to validated graph: %+.1f%%\n",
              100.0 * (reading / piped_rate - 1.0));
  std::printf("pipe path cost over in-process engine path: %+.1f%%\n",
              100.0 * (engine_path / piped_rate - 1.0));
  return engine.status == 0 && echo.status == 0 && piped.status == 0 ? 0 : 1;
}
