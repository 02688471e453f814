// The audio routing graph that a host application sends with
// "configureGraph": nodes joined by edges between named ports.
//
// Each record reads from either of two JSON forms: an object with named
// members (read in ascending key order, unknown members ignored unread), or
// an array giving the fields by position (trailing optional fields may be
// left out). Reading checks shapes and kinds only; the first fault met ends
// the whole read with one reading error, which carries no position. The
// value tree is dropped once read; the records copy its texts.
//
// The records hold exactly what the document gave (texts unchanged, lists in
// document order, repeats kept) and own all of it. `Graph::validate` decides
// whether such a graph may be applied: it checks the schema version, the size
// limits, every node, the number of virtual endpoints, every edge and, last,
// that there is no cycle, and reports the first fault in that order. It only
// reads the graph, and for a given graph always gives the same answer.
#ifndef KELVARINE_GRAPH_GRAPH_H_
#define KELVARINE_GRAPH_GRAPH_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "graph/enumerations.h"
#include "graph/graph_error.h"
#include "json/error.h"
#include "json/json_value.h"
#include "result.h"

namespace kelvarine::graph {

// One end of an edge: a node and one of its ports.
struct Connection {
  std::string nodeId;
  std::string port;

  static Result<Connection, json::Error> from_json(json::JsonValue value);

  friend bool operator==(const Connection&, const Connection&) = default;
};

struct Edge {
  Connection from;
  Connection to;

  static Result<Edge, json::Error> from_json(json::JsonValue value);

  friend bool operator==(const Edge&, const Edge&) = default;
};

struct Node {
  std::string id;
  NodeKind kind = NodeKind::physicalInput;
  // The identity a `virtualEndpoint` node publishes.
  std::optional<std::string> endpointId;
  ChannelLayout channelLayout = ChannelLayout::mono;
  std::vector<std::string> inputPorts;
  std::vector<std::string> outputPorts;
  // Present exactly on `effect` nodes, once validated.
  std::optional<EffectKind> effect;

  static Result<Node, json::Error> from_json(json::JsonValue value);

  friend bool operator==(const Node&, const Node&) = default;
};

struct Graph {
  std::uint32_t schemaVersion = 0;
  std::vector<Node> nodes;
  std::vector<Edge> edges;

  static Result<Graph, json::Error> from_json(json::JsonValue value);

  // Success when the graph may be applied, else its first fault.
  Result<void, GraphError> validate() const;

  friend bool operator==(const Graph&, const Graph&) = default;
};

// The `nodes` and `edges` lists: an array whose elements are read in order;
// the first element that fails fails the list.
Result<std::vector<Node>, json::Error> read_nodes(json::JsonValue value);
Result<std::vector<Edge>, json::Error> read_edges(json::JsonValue value);

}  // namespace kelvarine::graph

#endif  // KELVARINE_GRAPH_GRAPH_H_
