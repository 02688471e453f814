// Why a graph document that was read without error cannot be applied.
//
// A `GraphError` is one of eleven kinds, in a fixed order. Four kinds carry a
// payload: the schema version found, or an owned copy of the offending text
// (a node id, or for an edge end the node id, "." and the port). The display
// text (`fmt`) is the kind's fixed text followed by the payload unchanged: no
// quoting, no escaping, no final period.
#ifndef KELVARINE_GRAPH_GRAPH_ERROR_H_
#define KELVARINE_GRAPH_GRAPH_ERROR_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace kelvarine::graph {

class GraphError {
 public:
  enum class Kind : std::uint8_t {
    UnsupportedSchemaVersion,
    TooManyNodes,
    TooManyEdges,
    InvalidNodeId,
    MissingNode,
    InvalidPort,
    GraphCycle,
    TooManyPublishedEndpoints,
    VirtualEndpointAsSource,
    InvalidVirtualEndpoint,
    EffectMismatch,
  };

  static GraphError UnsupportedSchemaVersion(std::uint32_t version);
  static GraphError TooManyNodes() { return GraphError(Kind::TooManyNodes); }
  static GraphError TooManyEdges() { return GraphError(Kind::TooManyEdges); }
  static GraphError InvalidNodeId(std::string_view id);
  static GraphError MissingNode(std::string_view node_id);
  // A bad declared port list names the node alone.
  static GraphError InvalidPort(std::string_view node_id);
  // A bad edge end names "<nodeId>.<port>".
  static GraphError InvalidPort(std::string_view node_id, std::string_view port);
  static GraphError GraphCycle() { return GraphError(Kind::GraphCycle); }
  static GraphError TooManyPublishedEndpoints() {
    return GraphError(Kind::TooManyPublishedEndpoints);
  }
  static GraphError VirtualEndpointAsSource() { return GraphError(Kind::VirtualEndpointAsSource); }
  static GraphError InvalidVirtualEndpoint() { return GraphError(Kind::InvalidVirtualEndpoint); }
  static GraphError EffectMismatch() { return GraphError(Kind::EffectMismatch); }

  Kind kind() const { return kind_; }

  // The fixed part of the display text of `kind`.
  static std::string_view fixed_text(Kind kind);
  // The whole display text.
  std::string fmt() const;

  friend bool operator==(const GraphError&, const GraphError&) = default;

 private:
  explicit GraphError(Kind kind) : kind_(kind) {}
  GraphError(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}

  Kind kind_;
  std::uint32_t version_ = 0;
  std::string text_;
};

}  // namespace kelvarine::graph

#endif  // KELVARINE_GRAPH_GRAPH_ERROR_H_
