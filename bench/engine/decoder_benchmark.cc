// Decoding control frames: (a) one frame of about 1 MiB whose extra member
// holds a large mixed document, and (b) a stream of small commands pushed in
// reads of 8192 bytes. Each runs beside simdjson's and RapidJSON's DOM
// parsers on the same JSON bytes, so the rates compare within one run.
#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <simdjson.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "decoder.h"
#include "engine_limits.h"

namespace {

// Builds the frame's length prefix: four bytes, most significant first. Each cast keeps only the
// low eight bits of the shifted value, so 300 (0x12C) becomes 00 00 01 2C.
std::string header(std::size_t length) {
  std::string h(4, '\0');
  h[0] = static_cast<char>(length >> 24);
  h[1] = static_cast<char>(length >> 16);
  h[2] = static_cast<char>(length >> 8);
  h[3] = static_cast<char>(length);
  return h;
}

// A deterministic mixed document: objects, arrays, strings with escapes and
// non-ASCII text, integers of both signs and floats.
std::string mixed_document(std::size_t target) {
  static const char* const kWords[] = {
      "mix",    "bus",        "caf\xc3\xa9",     "\xe6\x97\xa5\xe6\x9c\xac", "line\\nbreak",
      "tab\\t", "quote\\\"d", "\\u00e9t\\u00e9", "\xf0\x9f\x8e\xa4 mic",     "plain text here"};
  std::string out = "[";
  std::uint64_t seed = 12345;
  // A linear congruential generator that wraps modulo 2^64. Its low bits repeat with short
  // periods, so the shift keeps the top 31, and every result is below 2^31.
  auto next = [&] {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return seed >> 33;
  };
  int i = 0;
  // The size is tested only before an element is added, so the result can pass `target` by up to
  // one element plus the closing bracket. Callers must leave slack for that.
  while (out.size() < target) {
    if (i++ > 0) out += ",";
    // `i` has already been incremented, so ids start at node-1. A draw of 12345 gives the gain
    // 12.345 - 10 = 2.345, written as 2.345000, and a tag draw of 42 gives the number 42.5e-3.
    out += "{\"id\":\"node-" + std::to_string(i) + "\",\"name\":\"" + kWords[next() % 10] + " " +
           kWords[next() % 10] +
           "\",\"gain\":" + std::to_string(static_cast<double>(next() % 20000) / 1000.0 - 10.0) +
           ",\"count\":" + std::to_string(next()) + ",\"offset\":-" +
           std::to_string(next() % 100000) + ",\"enabled\":" + (next() % 2 ? "true" : "false") +
           ",\"tags\":[\"" + kWords[next() % 10] + "\",null," + std::to_string(next() % 1000) +
           ".5e-3],\"ports\":{\"in\":[1,2],\"out\":{}}}";
  }
  out += "]";
  return out;
}

// Built on the first call and then shared, so the large-frame benchmarks all read identical bytes.
const std::string& large_json() {
  static const std::string json = [] {
    const std::string head =
        R"({"protocolVersion":1,"requestId":"bench-1","generation":1,"type":"stop","extra":)";
    // The 4000 bytes held back absorb the generator's overshoot and the final brace; the check
    // below stops the run if the text still exceeds the frame limit.
    std::string doc = mixed_document(kelvarine::MAX_FRAME_BYTES - head.size() - 4000);
    std::string text = head + doc + "}";
    if (text.size() > kelvarine::MAX_FRAME_BYTES) std::abort();
    return text;
  }();
  return json;
}

std::vector<std::string> small_jsons() {
  // The text ends inside the requestId string, so the number and closing quote are appended next.
  // For i = 7 the prefix becomes "protocolVersion":1,"requestId":"req-7","generation":7, with a
  // trailing comma ready for the type member.
  const std::string env = R"("protocolVersion":1,"requestId":"req-)";
  std::vector<std::string> out;
  for (int i = 0; i < 1000; ++i) {
    const std::string id = env + std::to_string(i) + R"(","generation":)" + std::to_string(i) + ",";
    // Cycles through five command kinds, 200 of each in the 1000; i = 7 gives 7 % 5 = 2, a
    // getSnapshot.
    switch (i % 5) {
      case 0:
        out.push_back("{" + id +
                      R"("type":"hello","payload":{"token":"0123456789abcdef0123456789abcdef"}})");
        break;
      case 1:
        out.push_back("{" + id + R"("type":"start","payload":{"mode":"shadow"}})");
        break;
      case 2:
        out.push_back("{" + id + R"("type":"getSnapshot"})");
        break;
      case 3:
        out.push_back(
            "{" + id +
            R"("type":"configureGraph","payload":{"graph":{"schemaVersion":1,"nodes":[{"id":"in","kind":"physicalInput"},{"id":"out","kind":"physicalOutput"}],"edges":[{"from":{"node":"in","port":"out"},"to":{"node":"out","port":"in"}}]}}})");
        break;
      default:
        out.push_back("{" + id + R"("type":"stop","payload":null})");
        break;
    }
  }
  return out;
}

// One decoder serves every iteration, so each push must consume its frame completely before the
// next begins. The rate counts the JSON without its 4-byte header, the same byte count the parsers
// below use.
void BM_LargeFrame_Decoder(benchmark::State& state) {
  const std::string bytes = header(large_json().size()) + large_json();
  kelvarine::protocol::Decoder decoder;
  for (auto _ : state) {
    auto got = decoder.push(bytes);
    if (!got || got->size() != 1) {
      state.SkipWithError("decode failed");
      break;
    }
    benchmark::DoNotOptimize(got);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(large_json().size()));
}

void BM_LargeFrame_Simdjson(benchmark::State& state) {
  // simdjson reads past the end of its input, so it needs a padded copy. That copy is made before
  // the timed loop, and the reused parser keeps its buffers between parses.
  const simdjson::padded_string padded(large_json());
  simdjson::dom::parser parser;
  for (auto _ : state) {
    simdjson::dom::element doc;
    if (parser.parse(padded).get(doc) != simdjson::SUCCESS) {
      state.SkipWithError("parse failed");
      break;
    }
    benchmark::DoNotOptimize(doc);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(large_json().size()));
}

template <unsigned Flags>
void BM_LargeFrame_RapidJson(benchmark::State& state) {
  const std::string& json = large_json();
  for (auto _ : state) {
    // A new document each time, so allocating and freeing its memory is part of the measured cost.
    rapidjson::Document doc;
    doc.Parse<Flags>(json.data(), json.size());
    if (doc.HasParseError()) {
      state.SkipWithError("parse failed");
      break;
    }
    benchmark::DoNotOptimize(doc);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(json.size()));
}

void BM_SmallCommands_Decoder(benchmark::State& state) {
  const auto jsons = small_jsons();
  std::string stream;
  for (const auto& j : jsons) stream += header(j.size()) + j;
  std::size_t commands = 0;
  // The command list is kept from call to call, as the engine's loop keeps it.
  std::vector<kelvarine::Command> got;
  for (auto _ : state) {
    // A fresh decoder starts each pass at a frame boundary. Reads are cut without regard to
    // frames, so a header or body may be split between two pushes; `substr` shortens the last
    // read.
    kelvarine::protocol::Decoder decoder;
    for (std::size_t at = 0; at < stream.size(); at += kelvarine::READ_CHUNK_BYTES) {
      if (!decoder.push(std::string_view(stream).substr(at, kelvarine::READ_CHUNK_BYTES), got)) {
        state.SkipWithError("decode failed");
        // Returns because a `break` would leave only the inner loop.
        return;
      }
      commands += got.size();
    }
  }
  // This byte count includes the headers, 4 × 1000 = 4000 bytes per pass, which the parser
  // benchmarks do not count; commands/s is the figure unaffected by that.
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(stream.size()));
  state.counters["commands/s"] =
      benchmark::Counter(static_cast<double>(commands), benchmark::Counter::kIsRate);
}

void BM_SmallCommands_Simdjson(benchmark::State& state) {
  const auto jsons = small_jsons();
  // Padded copies are prepared outside the timed loop, one per command, since each is parsed as a
  // separate document.
  std::vector<simdjson::padded_string> padded(jsons.begin(), jsons.end());
  std::size_t bytes = 0;
  for (const auto& j : jsons) bytes += j.size();
  simdjson::dom::parser parser;
  std::size_t commands = 0;
  for (auto _ : state) {
    for (const auto& p : padded) {
      simdjson::dom::element doc;
      if (parser.parse(p).get(doc) != simdjson::SUCCESS) {
        state.SkipWithError("parse failed");
        return;
      }
      benchmark::DoNotOptimize(doc);
      ++commands;
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
  state.counters["commands/s"] =
      benchmark::Counter(static_cast<double>(commands), benchmark::Counter::kIsRate);
}

template <unsigned Flags>
void BM_SmallCommands_RapidJson(benchmark::State& state) {
  const auto jsons = small_jsons();
  std::size_t bytes = 0;
  for (const auto& j : jsons) bytes += j.size();
  std::size_t commands = 0;
  for (auto _ : state) {
    for (const auto& j : jsons) {
      rapidjson::Document doc;
      doc.Parse<Flags>(j.data(), j.size());
      if (doc.HasParseError()) {
        state.SkipWithError("parse failed");
        return;
      }
      benchmark::DoNotOptimize(doc);
      ++commands;
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
  // The count is the total over all iterations; `kIsRate` divides it by the elapsed time.
  state.counters["commands/s"] =
      benchmark::Counter(static_cast<double>(commands), benchmark::Counter::kIsRate);
}

// Unless the build redefines them, the default flags neither validate UTF-8 nor request full float
// precision, so this variant does less work than the strict one.
constexpr unsigned kRapidDefault = rapidjson::kParseDefaultFlags;
// Checks UTF-8 and reads floats exactly, as the engine's reader does.
constexpr unsigned kRapidStrict =
    rapidjson::kParseValidateEncodingFlag | rapidjson::kParseFullPrecisionFlag;

BENCHMARK(BM_LargeFrame_Decoder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargeFrame_Simdjson)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_LargeFrame_RapidJson, kRapidDefault)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_LargeFrame_RapidJson, kRapidStrict)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmallCommands_Decoder)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SmallCommands_Simdjson)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_SmallCommands_RapidJson, kRapidDefault)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_SmallCommands_RapidJson, kRapidStrict)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // simdjson picks its kernel for the CPU at run time, and its speed depends on that choice, so
  // the report records it. The context has to be added before the benchmarks run.
  benchmark::AddCustomContext("simdjson kernel",
                              simdjson::get_active_implementation()->description());
  // Initialize removes the flags it recognises from `argv`; anything left over is reported and
  // ends the program with status 1.
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
