// What the engine does with an authenticated "configureGraph": read the
// graph, validate it, then accept it only when its generation is above the
// last accepted one.
//
// Answers `GraphApplied`, or the fault "invalid-graph" (with the reading
// error's message or the validation error's display text) or
// "stale-generation". Only a `GraphApplied` changes the state, and then only
// `lastGeneration`. The graph value is consumed and nothing of it is kept.
#ifndef KELVARINE_GRAPH_APPLY_GRAPH_H_
#define KELVARINE_GRAPH_APPLY_GRAPH_H_

#include <cstdint>

#include "engine_state.h"
#include "json/json_value.h"
#include "response.h"

namespace kelvarine::graph {

ResponseBody apply_graph(EngineState& state, json::JsonValue graph, std::uint64_t generation);

}  // namespace kelvarine::graph

#endif  // KELVARINE_GRAPH_APPLY_GRAPH_H_
