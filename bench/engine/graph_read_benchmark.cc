// Reading and validating a maximal graph document: 256 nodes and 1,024 edges
// in the keyed form, about 130 KB of JSON. The whole path (text to value
// tree, tree to `Graph`, validation) runs beside simdjson's DOM parse of the
// same text, and beside each of its own steps, so their rates can be compared
// within one run. Validation also reports its heap allocations per call,
// which must be none for a graph refused by its size alone.
#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "graph/graph.h"
#include "json/text_reader.h"
#include "json_test_support.h"

namespace {
std::atomic<std::size_t> allocations{0};
}  // namespace

// Every allocation of the process is counted on its way to malloc.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

namespace {

std::string id(const char* prefix, int i) {
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%s-%04d", prefix, i);
  return buffer;
}

// A valid graph at the node and edge limits. Nodes 0-3 are physical inputs,
// 4-247 a mix of buses and effects, 248-251 recorders and 252-255 virtual
// endpoints; every edge runs from a lower to a higher node, so there is no
// cycle.
std::string maximal_graph() {
  constexpr int kNodes = 256;
  constexpr int kEdges = 1024;
  constexpr int kSources = 248;
  std::string out = "{\"schemaVersion\":1,\n\"nodes\":[\n";
  for (int i = 0; i < kNodes; ++i) {
    const char* kind = i < 4           ? "physicalInput"
                       : i >= 252      ? "virtualEndpoint"
                       : i >= kSources ? "recorder"
                       : i % 3 == 0    ? "effect"
                       : i % 3 == 1    ? "mixBus"
                                       : "monitorBus";
    out += "{\"id\":\"" + id("routing-node", i) + "\",\"kind\":\"" + kind + "\"";
    out += ",\"channelLayout\":\"" + std::string(i % 2 ? "stereo" : "mono") + "\"";
    out += ",\"inputPorts\":[],\"outputPorts\":[]";
    if (i >= 252) out += ",\"endpointId\":\"" + id("published-endpoint", i) + "\"";
    if (std::string(kind) == "effect") out += ",\"effect\":\"compressor\"";
    out += i + 1 < kNodes ? "},\n" : "}\n";
  }
  out += "],\n\"edges\":[\n";
  for (int e = 0; e < kEdges; ++e) {
    const int from = e % kSources;
    int to = from + 1 + e / kSources;
    if (to < 4) to = 4;
    out += "{\"from\":{\"nodeId\":\"" + id("routing-node", from) +
           "\",\"port\":\"out\"},\"to\":{\"nodeId\":\"" + id("routing-node", to) +
           "\",\"port\":\"in\"}}";
    out += e + 1 < kEdges ? ",\n" : "\n";
  }
  out += "]}\n";
  return out;
}

const std::string& document() {
  static const std::string text = [] {
    std::string t = maximal_graph();
    auto value = kelvarine::json::read_json_value(t);
    if (!value) std::abort();
    auto graph = kelvarine::graph::Graph::from_json(std::move(value).value());
    if (!graph || !graph->validate()) std::abort();
    return t;
  }();
  return text;
}

void count(benchmark::State& state) {
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(document().size()));
  state.counters["graph_bytes"] = static_cast<double>(document().size());
}

void BM_SimdjsonDomParse(benchmark::State& state) {
  const simdjson::padded_string padded(document());
  simdjson::dom::parser parser;
  for (auto _ : state) {
    simdjson::dom::element root;
    if (parser.parse(padded).get(root) != simdjson::SUCCESS) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(root);
  }
  count(state);
}

void count_allocations(benchmark::State& state, std::size_t before) {
  state.counters["allocations_per_call"] =
      static_cast<double>(allocations.load() - before) / static_cast<double>(state.iterations());
}

void BM_TextToValidatedGraph(benchmark::State& state) {
  const std::size_t before = allocations.load();
  for (auto _ : state) {
    auto value = kelvarine::json::read_json_value(document());
    auto graph = kelvarine::graph::Graph::from_json(std::move(value).value());
    auto valid = graph->validate();
    benchmark::DoNotOptimize(valid.ok());
  }
  count_allocations(state, before);
  count(state);
}

// The first step alone: the text read into the flat buffered form, its
// storage kept from one reading to the next.
void BM_TextToBuffered(benchmark::State& state) {
  kelvarine::json::BufferedTape tape;
  for (auto _ : state) {
    auto value = kelvarine::json::read_text(document(), tape);
    benchmark::DoNotOptimize(value.ok());
  }
  count(state);
}

void BM_TextToValue(benchmark::State& state) {
  const std::size_t before = allocations.load();
  for (auto _ : state) {
    auto value = kelvarine::json::read_json_value(document());
    benchmark::DoNotOptimize(value.ok());
  }
  count_allocations(state, before);
  count(state);
}

void BM_ValueToGraph(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    kelvarine::json::JsonValue tree = kelvarine::json::read_json_value(document()).value();
    state.ResumeTiming();
    auto graph = kelvarine::graph::Graph::from_json(std::move(tree));
    benchmark::DoNotOptimize(graph.ok());
    state.PauseTiming();
    { auto drop = std::move(graph); }
    state.ResumeTiming();
  }
  count(state);
}

void validate(benchmark::State& state, const kelvarine::graph::Graph& graph) {
  const std::size_t before = allocations.load();
  for (auto _ : state) {
    auto valid = graph.validate();
    benchmark::DoNotOptimize(valid.ok());
  }
  count_allocations(state, before);
}

void BM_Validate(benchmark::State& state) {
  const kelvarine::graph::Graph graph =
      kelvarine::graph::Graph::from_json(kelvarine::json::read_json_value(document()).value())
          .value();
  validate(state, graph);
  count(state);
}

// One node and one edge over the limits: refused before any table is built.
void BM_ValidateOverLimits(benchmark::State& state) {
  kelvarine::graph::Graph graph =
      kelvarine::graph::Graph::from_json(kelvarine::json::read_json_value(document()).value())
          .value();
  graph.nodes.push_back(graph.nodes.back());
  graph.edges.push_back(graph.edges.back());
  validate(state, graph);
}

BENCHMARK(BM_SimdjsonDomParse);
BENCHMARK(BM_TextToValidatedGraph);
BENCHMARK(BM_TextToBuffered);
BENCHMARK(BM_TextToValue);
BENCHMARK(BM_ValueToGraph);
BENCHMARK(BM_Validate);
BENCHMARK(BM_ValidateOverLimits);

}  // namespace

BENCHMARK_MAIN();
