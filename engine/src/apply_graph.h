// What the engine does with an authenticated "configureGraph": read the
// graph, validate it, then accept it only when its generation is above the
// last accepted one.
//
// Answers `GraphApplied`, or the fault "invalid-graph" (with the reading
// error's message or the validation error's display text) or
// "stale-generation". Only a `GraphApplied` changes the state, and then only
// `lastGeneration`. `document`, the graph value, is consumed and nothing of
// it is kept.
#ifndef KELVARINE_APPLY_GRAPH_H_
#define KELVARINE_APPLY_GRAPH_H_

#include <cstdint>

#include "engine_state.h"
#include "json/json_value.h"
#include "response.h"

namespace kelvarine {

ResponseBody apply_graph(EngineState& state, json::JsonValue document, std::uint64_t generation);

}  // namespace kelvarine

#endif  // KELVARINE_APPLY_GRAPH_H_
