/*
 * Reads and validates a graph before looking at its generation, so a faulty graph with an old
 * generation is answered as invalid, not stale.
 */
#include "graph/apply_graph.h"

#include <utility>

#include "graph/graph.h"

namespace kelvarine::graph {

ResponseBody apply_graph(EngineState& state, json::JsonValue graph, std::uint64_t generation) {
  {
    // The graph lives only for the checks.
    Result<Graph, json::Error> read = Graph::from_json(std::move(graph));
    if (!read) return Fault::invalid_graph(std::move(read).error().message());
    if (Result<void, GraphError> valid = read->validate(); !valid) {
      return Fault::invalid_graph(valid.error().fmt());
    }
  }
  // Equality is stale too: after 5, a second 5 is refused and 6 accepted.
  if (generation <= state.lastGeneration) return Fault::stale_generation();
  state.lastGeneration = generation;
  return body::GraphApplied{};
}

}  // namespace kelvarine::graph
