/*
 * Checks a graph document before its generation, so a bad graph is reported as such even when it
 * is also stale.
 */
#include "apply_graph.h"

#include <utility>

#include "graph/graph.h"

namespace kelvarine {

ResponseBody apply_graph(EngineState& state, json::JsonValue document, std::uint64_t generation) {
  {
    // The graph lives only for the checks.
    Result<graph::Graph, json::Error> read = graph::Graph::from_json(std::move(document));
    if (!read) return Fault::invalid_graph(std::move(read).error().message());
    if (Result<void, graph::GraphError> valid = read->validate(); !valid) {
      return Fault::invalid_graph(valid.error().fmt());
    }
  }
  // Equal is stale too: after 5, another 5 is refused and 6 is accepted.
  if (generation <= state.lastGeneration) return Fault::stale_generation();
  state.lastGeneration = generation;
  return body::GraphApplied{};
}

}  // namespace kelvarine
