/*
 * Runs apply_graph on graphs read from JSON text and compares both its answer and the engine state
 * it leaves behind. One test gives every row a new state, the other carries a single state through
 * several commands. Both turn the response body into one line of text with answer, so a fault's
 * code and message are checked together.
 */
#include "apply_graph.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "json_test_support.h"

namespace kelvarine {
namespace {

// The largest 64-bit unsigned value; once it has been applied, no generation can be higher.
constexpr std::uint64_t kMax = 18446744073709551615u;

const std::string kValid = R"({"schemaVersion": 1, "nodes": [["a", "physicalInput"],
    ["b", "mixBus"]], "edges": [[["a", "out"], ["b", "in"]]]})";
const std::string kEmpty = R"({"schemaVersion": 1, "nodes": [], "edges": []})";
// An edge from a node to itself is the shortest possible cycle.
const std::string kCycle = R"({"schemaVersion": 1, "nodes": [["a", "mixBus"]],
    "edges": [[["a", "out"], ["a", "in"]]]})";

// "graphApplied", or the fault's code and message.
std::string answer(const ResponseBody& body) {
  if (std::holds_alternative<body::GraphApplied>(body)) return "graphApplied";
  if (const Fault* fault = std::get_if<Fault>(&body)) {
    // Checked inside the helper, so every fault that passes through it must be recoverable,
    // whatever text the case expects.
    EXPECT_TRUE(fault->recoverable);
    return std::string(fault_code_text(fault->code)) + ": " + fault->message;
  }
  return "another answer";
}

struct Case {
  std::string name;
  std::string graph;
  std::uint64_t last;        // lastGeneration before
  std::uint64_t generation;  // of the command
  std::string answer;
};

const std::string kStale = "stale-generation: The graph generation must increase monotonically.";

// The rows that are both faulty and stale fix the order of the checks: the cycle at generation 1
// after 5 reports the cycle, not the stale generation.
TEST(ApplyGraph, ReadsValidatesThenChecksTheGeneration) {
  const std::vector<Case> cases = {
      {"first graph at generation 0", kValid, 0, 0, kStale},
      {"first graph at generation 1", kValid, 0, 1, "graphApplied"},
      {"equal generation", kValid, 5, 5, kStale},
      {"lower generation", kValid, 5, 4, kStale},
      {"higher generation after a gap", kValid, 5, 900, "graphApplied"},
      {"largest generation", kValid, 5, kMax, "graphApplied"},
      {"anything after the largest", kValid, kMax, kMax, kStale},
      {"empty graph", kEmpty, 7, 8, "graphApplied"},
      {"invalid and stale", kCycle, 5, 1, "invalid-graph: graph contains a cycle"},
      {"invalid and fresh", kCycle, 5, 6, "invalid-graph: graph contains a cycle"},
      {"unreadable and stale", "{}", 5, 5, "invalid-graph: missing field `schemaVersion`"},
      {"null graph", "null", 0, 1, "invalid-graph: invalid type: null, expected struct Graph"},
      {"text graph", R"("g")", 0, 1,
       R"(invalid-graph: invalid type: string "g", expected struct Graph)"},
      {"wrong version", R"([2, [], []])", 0, 1,
       "invalid-graph: unsupported graph schema version 2"},
  };
  for (const Case& c : cases) {
    Result<json::JsonValue, json::Error> graph = json::read_json_value(c.graph);
    ASSERT_TRUE(graph) << c.name;
    // Every field gets a known value, so the checks below can tell when a command changes more
    // than lastGeneration.
    EngineState state;
    state.authenticated = true;
    state.mode = EngineMode::kShadow;
    state.running = true;
    state.lastGeneration = c.last;
    const std::string got = answer(apply_graph(state, std::move(graph).value(), c.generation));
    EXPECT_EQ(got, c.answer) << c.name;
    // Only an applied graph moves the generation: 5 becomes 900 after the gap, but stays 5 when 4
    // is refused or the graph is invalid.
    EXPECT_EQ(state.lastGeneration, got == "graphApplied" ? c.generation : c.last) << c.name;
    EXPECT_TRUE(state.authenticated);
    EXPECT_EQ(state.mode, EngineMode::kShadow);
    EXPECT_TRUE(state.running);
  }
}

TEST(ApplyGraph, GenerationsRiseAcrossCommands) {
  EngineState state;
  // The 0 is refused even on a fresh state. After 3 is applied, 3 and 2 are both stale, and 4
  // passes; a refusal in between does not block the next higher number.
  const std::pair<std::uint64_t, std::string> steps[] = {
      {0, kStale}, {3, "graphApplied"}, {3, kStale}, {2, kStale}, {4, "graphApplied"},
  };
  for (const auto& [generation, expected] : steps) {
    // Read again for each step, because the value is moved into apply_graph.
    Result<json::JsonValue, json::Error> graph = json::read_json_value(kValid);
    ASSERT_TRUE(graph);
    EXPECT_EQ(answer(apply_graph(state, std::move(graph).value(), generation)), expected)
        << "generation " << generation;
  }
  EXPECT_EQ(state.lastGeneration, 4u);
}

}  // namespace
}  // namespace kelvarine
