/*
 * Builds the graph errors that carry a payload and renders any kind as its fixed text plus that
 * payload. The kind's number is the index into the text table, so the two orders must match.
 */
#include "graph/graph_error.h"

#include <array>
#include <utility>

namespace kelvarine::graph {
namespace {

// One text per `Kind`, in enumerator order. Texts ending in a space are those that a payload
// follows.
constexpr std::array<std::string_view, 11> kFixedTexts = {
    "unsupported graph schema version ",
    "graph has too many nodes",
    "graph has too many edges",
    "node ID is empty, too long, malformed, or duplicated: ",
    "edge references a missing node: ",
    "edge references an unavailable or malformed port: ",
    "graph contains a cycle",
    "published endpoint limit exceeded",
    "a virtual endpoint cannot feed a graph",
    "virtual endpoint identity is missing or duplicated",
    "effect nodes require one supported effect and other nodes cannot declare one",
};

}  // namespace

GraphError GraphError::UnsupportedSchemaVersion(std::uint32_t version) {
  GraphError error(Kind::UnsupportedSchemaVersion);
  error.version_ = version;
  return error;
}

GraphError GraphError::InvalidNodeId(std::string_view id) {
  return GraphError(Kind::InvalidNodeId, std::string(id));
}

GraphError GraphError::MissingNode(std::string_view node_id) {
  return GraphError(Kind::MissingNode, std::string(node_id));
}

GraphError GraphError::InvalidPort(std::string_view node_id) {
  return GraphError(Kind::InvalidPort, std::string(node_id));
}

// Node "mix" and port "in" give "mix.in"; the reserve covers both texts and the dot, so the
// appends need one allocation at most.
GraphError GraphError::InvalidPort(std::string_view node_id, std::string_view port) {
  std::string text;
  text.reserve(node_id.size() + 1 + port.size());
  text.append(node_id).append(1, '.').append(port);
  return GraphError(Kind::InvalidPort, std::move(text));
}

std::string_view GraphError::fixed_text(Kind kind) {
  return kFixedTexts[static_cast<std::size_t>(kind)];
}

std::string GraphError::fmt() const {
  std::string out(fixed_text(kind_));
  if (kind_ == Kind::UnsupportedSchemaVersion) {
    out += std::to_string(version_);
  } else {
    // Kinds without a payload have an empty `text_`, so this adds nothing to them.
    out += text_;
  }
  return out;
}

}  // namespace kelvarine::graph
