// Validation walks the nodes and then the edges in document order, so the
// fault it reports never depends on the iteration order of its tables. Node
// ids are resolved to positions in `nodes` once; the cycle check works on
// those positions.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "graph/graph.h"
#include "graph/limits.h"

namespace kelvarine::graph {
namespace {

constexpr std::string_view kImplicitOutput = "out";
constexpr std::string_view kImplicitInput = "in";

// Views of the names and ids of the graph being validated.
using NameSet = std::unordered_set<std::string_view>;
using IdPositions = std::unordered_map<std::string_view, std::uint32_t>;

// A declared port list: every name a valid port name, none twice.
bool valid_port_list(const std::vector<std::string>& ports) {
  NameSet seen;
  for (const std::string& port : ports) {
    if (!is_valid_identifier(port, MAX_PORT_NAME_LEN) || !seen.insert(port).second) return false;
  }
  return true;
}

// Whether `port` names a port on the side of a node whose declared list is
// `declared`, `implicit` standing in while that list is empty.
bool has_port(std::string_view port, const std::vector<std::string>& declared, bool has_implicit,
              std::string_view implicit) {
  if (!is_valid_identifier(port, MAX_PORT_NAME_LEN)) return false;
  if (declared.empty()) return has_implicit && port == implicit;
  return std::ranges::find(declared, port) != declared.end();
}

std::optional<GraphError> check_node(const Node& node, std::uint32_t position, IdPositions& ids,
                                     NameSet& endpoints) {
  if (!is_valid_identifier(node.id, MAX_ID_LEN) || !ids.emplace(node.id, position).second) {
    return GraphError::InvalidNodeId(node.id);
  }
  if (!valid_port_list(node.inputPorts) || !valid_port_list(node.outputPorts)) {
    return GraphError::InvalidPort(node.id);
  }
  if ((node.kind == NodeKind::effect) != node.effect.has_value()) {
    return GraphError::EffectMismatch();
  }
  if (node.kind == NodeKind::virtualEndpoint) {
    if (!node.endpointId || !is_valid_identifier(*node.endpointId, MAX_ID_LEN) ||
        !endpoints.insert(*node.endpointId).second) {
      return GraphError::InvalidVirtualEndpoint();
    }
  }
  return std::nullopt;
}

// An edge by the positions of its ends in `nodes`.
struct EdgeEnds {
  std::uint32_t from;
  std::uint32_t to;
};

// Kahn's algorithm: the graph is acyclic exactly when every node can be
// taken once all the edges into it have been.
bool acyclic(std::size_t node_count, const std::vector<EdgeEnds>& edges) {
  std::vector<std::vector<std::uint32_t>> successors(node_count);
  std::vector<std::uint32_t> in_degree(node_count, 0);
  for (const EdgeEnds& edge : edges) {
    successors[edge.from].push_back(edge.to);
    ++in_degree[edge.to];
  }
  std::vector<std::uint32_t> ready;
  for (std::uint32_t i = 0; i < node_count; ++i) {
    if (in_degree[i] == 0) ready.push_back(i);
  }
  std::size_t taken = 0;
  while (!ready.empty()) {
    const std::uint32_t node = ready.back();
    ready.pop_back();
    ++taken;
    for (std::uint32_t successor : successors[node]) {
      if (--in_degree[successor] == 0) ready.push_back(successor);
    }
  }
  return taken == node_count;
}

}  // namespace

Result<void, GraphError> Graph::validate() const {
  if (schemaVersion != GRAPH_SCHEMA_VERSION) {
    return fail(GraphError::UnsupportedSchemaVersion(schemaVersion));
  }
  if (nodes.size() > MAX_NODES) return fail(GraphError::TooManyNodes());
  if (edges.size() > MAX_EDGES) return fail(GraphError::TooManyEdges());

  // The accepted ids double as the node table: id to position in `nodes`.
  IdPositions ids;
  NameSet endpoints;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    if (auto error = check_node(nodes[i], static_cast<std::uint32_t>(i), ids, endpoints)) {
      return fail(std::move(*error));
    }
  }
  if (endpoints.size() > MAX_PUBLISHED_ENDPOINTS)
    return fail(GraphError::TooManyPublishedEndpoints());

  std::vector<EdgeEnds> ends;
  ends.reserve(edges.size());
  for (const Edge& edge : edges) {
    const auto from = ids.find(edge.from.nodeId);
    if (from == ids.end()) return fail(GraphError::MissingNode(edge.from.nodeId));
    const auto to = ids.find(edge.to.nodeId);
    if (to == ids.end()) return fail(GraphError::MissingNode(edge.to.nodeId));
    const Node& source = nodes[from->second];
    const Node& target = nodes[to->second];
    if (!source.kind.may_start_edge()) return fail(GraphError::VirtualEndpointAsSource());
    if (!has_port(edge.from.port, source.outputPorts, source.kind.has_implicit_output(),
                  kImplicitOutput)) {
      return fail(GraphError::InvalidPort(edge.from.nodeId, edge.from.port));
    }
    if (!has_port(edge.to.port, target.inputPorts, target.kind.has_implicit_input(),
                  kImplicitInput)) {
      return fail(GraphError::InvalidPort(edge.to.nodeId, edge.to.port));
    }
    ends.push_back(EdgeEnds{from->second, to->second});
  }
  if (!acyclic(nodes.size(), ends)) return fail(GraphError::GraphCycle());
  return {};
}

}  // namespace kelvarine::graph
