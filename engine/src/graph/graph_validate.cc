// Validation walks the nodes and then the edges in document order, so the
// fault it reports never depends on the iteration order of its tables. Node
// ids are resolved to positions in `nodes` once; the edge records, the
// in-degrees and the successor lists are kept by position.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "graph/graph.h"
#include "graph/id_table.h"
#include "graph/limits.h"

namespace kelvarine::graph {
namespace {

constexpr std::string_view kImplicitOutput = "out";
constexpr std::string_view kImplicitInput = "in";

// A declared port list: every name a valid port name, none twice. `seen` is
// emptied first and serves as the list's own set.
bool valid_port_list(const std::vector<std::string>& ports, IdTable& seen) {
  seen.clear();
  for (const std::string& port : ports) {
    if (!is_valid_identifier(port, MAX_PORT_NAME_LEN) || !seen.insert(port)) return false;
  }
  return true;
}

// Whether `port` names a port on the side of a node whose declared list is
// `declared`, `implicit` standing in while that list is empty.
bool has_port(std::string_view port, const std::vector<std::string>& declared, bool has_implicit,
              std::string_view implicit) {
  if (!is_valid_identifier(port, MAX_PORT_NAME_LEN)) return false;
  if (declared.empty()) return has_implicit && same_text(port, implicit);
  for (const std::string& name : declared) {
    if (same_text(name, port)) return true;
  }
  return false;
}

std::optional<GraphError> check_node(const Node& node, std::uint32_t position, IdTable& ids,
                                     IdTable& ports, IdTable& endpoints) {
  if (!is_valid_identifier(node.id, MAX_ID_LEN) || !ids.insert(node.id, position)) {
    return GraphError::InvalidNodeId(node.id);
  }
  if (!valid_port_list(node.inputPorts, ports) || !valid_port_list(node.outputPorts, ports)) {
    return GraphError::InvalidPort(node.id);
  }
  if ((node.kind == NodeKind::effect) != node.effect.has_value()) {
    return GraphError::EffectMismatch();
  }
  if (node.kind == NodeKind::virtualEndpoint) {
    if (!node.endpointId || !is_valid_identifier(*node.endpointId, MAX_ID_LEN) ||
        !endpoints.insert(*node.endpointId)) {
      return GraphError::InvalidVirtualEndpoint();
    }
  }
  return std::nullopt;
}

// The numbers `acyclic` works in: in-degrees, successor offsets (one more
// than the nodes), fill positions, the queue, and the successors themselves.
std::size_t scratch_size(std::size_t node_count, std::size_t edge_count) {
  return 4 * node_count + 1 + edge_count;
}

// Kahn's algorithm: the graph is acyclic exactly when every node can be
// taken once all the edges into it have been. `scratch` holds at least
// `scratch_size(node_count, sources.size())` numbers, overwritten here.
bool acyclic(std::size_t node_count, std::span<const std::uint32_t> sources,
             std::span<const std::uint32_t> targets, std::span<std::uint32_t> scratch) {
  // Successor lists in edge order, laid out one after another: node i's
  // successors are successors[first[i] .. first[i + 1]).
  std::span<std::uint32_t> in_degree = scratch.subspan(0, node_count);
  std::span<std::uint32_t> first = scratch.subspan(node_count, node_count + 1);
  std::span<std::uint32_t> next = scratch.subspan(2 * node_count + 1, node_count);
  std::span<std::uint32_t> queue = scratch.subspan(3 * node_count + 1, node_count);
  std::span<std::uint32_t> successors = scratch.subspan(4 * node_count + 1, sources.size());
  std::fill(in_degree.begin(), in_degree.end(), 0u);
  std::fill(first.begin(), first.end(), 0u);
  for (std::size_t e = 0; e < sources.size(); ++e) {
    ++in_degree[targets[e]];
    ++first[sources[e] + 1];
  }
  for (std::size_t i = 0; i < node_count; ++i) first[i + 1] += first[i];
  std::copy(first.begin(), first.end() - 1, next.begin());
  for (std::size_t e = 0; e < sources.size(); ++e) successors[next[sources[e]]++] = targets[e];

  std::size_t queued = 0;
  for (std::uint32_t i = 0; i < node_count; ++i) {
    if (in_degree[i] == 0) queue[queued++] = i;
  }
  std::size_t taken = 0;
  for (; taken < queued; ++taken) {
    std::uint32_t node = queue[taken];
    for (std::uint32_t k = first[node]; k < first[node + 1]; ++k) {
      if (--in_degree[successors[k]] == 0) queue[queued++] = successors[k];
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
  IdTable ids(nodes.size());
  IdTable ports;
  IdTable endpoints;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    if (auto error = check_node(nodes[i], static_cast<std::uint32_t>(i), ids, ports, endpoints)) {
      return fail(std::move(*error));
    }
  }
  if (endpoints.size() > MAX_PUBLISHED_ENDPOINTS)
    return fail(GraphError::TooManyPublishedEndpoints());

  // One block holds the resolved ends of every edge and the cycle check's
  // working lists.
  const std::size_t edge_count = edges.size();
  const std::size_t block_size = 2 * edge_count + scratch_size(nodes.size(), edge_count);
  const auto block = std::make_unique_for_overwrite<std::uint32_t[]>(block_size);
  const std::span<std::uint32_t> sources(block.get(), edge_count);
  const std::span<std::uint32_t> targets(block.get() + edge_count, edge_count);
  for (std::size_t e = 0; e < edge_count; ++e) {
    const Edge& edge = edges[e];
    std::optional<std::uint32_t> from = ids.find(edge.from.nodeId);
    if (!from) return fail(GraphError::MissingNode(edge.from.nodeId));
    std::optional<std::uint32_t> to = ids.find(edge.to.nodeId);
    if (!to) return fail(GraphError::MissingNode(edge.to.nodeId));
    const Node& source = nodes[*from];
    const Node& target = nodes[*to];
    if (!source.kind.may_start_edge()) return fail(GraphError::VirtualEndpointAsSource());
    if (!has_port(edge.from.port, source.outputPorts, source.kind.has_implicit_output(),
                  kImplicitOutput)) {
      return fail(GraphError::InvalidPort(edge.from.nodeId, edge.from.port));
    }
    if (!has_port(edge.to.port, target.inputPorts, target.kind.has_implicit_input(),
                  kImplicitInput)) {
      return fail(GraphError::InvalidPort(edge.to.nodeId, edge.to.port));
    }
    sources[e] = *from;
    targets[e] = *to;
  }

  if (!acyclic(nodes.size(), sources, targets,
               std::span<std::uint32_t>(block.get() + 2 * edge_count, block_size - 2 * edge_count)))
    return fail(GraphError::GraphCycle());
  return {};
}

}  // namespace kelvarine::graph
