// The audio routing graph that a host application sends with
// "configureGraph": nodes joined by edges between named ports.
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

namespace kelvarine::graph {

// One end of an edge: a node and one of its ports.
struct Connection {
  std::string nodeId;
  std::string port;

  friend bool operator==(const Connection&, const Connection&) = default;
};

struct Edge {
  Connection from;
  Connection to;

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

  friend bool operator==(const Node&, const Node&) = default;
};

struct Graph {
  std::uint32_t schemaVersion = 0;
  std::vector<Node> nodes;
  std::vector<Edge> edges;

  // The first fault of the graph, or nothing when it may be applied.
  std::optional<GraphError> validate() const;

  friend bool operator==(const Graph&, const Graph&) = default;
};

}  // namespace kelvarine::graph

#endif  // KELVARINE_GRAPH_GRAPH_H_
