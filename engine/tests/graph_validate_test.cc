/*
 * Builds small graphs in memory, validates them, and compares the display text of the outcome with
 * the expected text, where an empty string stands for success. Comparing text rather than a yes or
 * no also fixes which fault wins when a graph has several. The builder functions check nothing, so
 * they can make faulty graphs as easily as valid ones, and they take and return nodes by value so
 * that calls can nest. Most tests hand a table of cases to one checking function; the test of
 * implicit ports loops over node kinds instead. The last two tests exercise the error texts and
 * the identifier rule directly, without a graph.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "graph/graph.h"
#include "graph/limits.h"

namespace kelvarine::graph {
namespace {

// Leaves the other fields at their defaults. That is enough for a mix bus, but an effect node or a
// virtual endpoint built by this alone is invalid, and some cases below rely on that.
Node node(std::string id, NodeKind kind) {
  Node n;
  n.id = std::move(id);
  n.kind = kind;
  return n;
}

// Replaces both port lists, so a side passed as `{}` ends up with no declared ports whatever `n`
// had before.
Node ports(Node n, std::vector<std::string> in, std::vector<std::string> out) {
  n.inputPorts = std::move(in);
  n.outputPorts = std::move(out);
  return n;
}

Node endpoint(std::string id, std::string endpoint_id) {
  Node n = node(std::move(id), NodeKind::virtualEndpoint);
  n.endpointId = std::move(endpoint_id);
  return n;
}

// Gives a valid effect node; `node` with the same kind leaves the effect unset and so makes the
// faulty one.
Node effect(std::string id, EffectKind kind) {
  Node n = node(std::move(id), NodeKind::effect);
  n.effect = kind;
  return n;
}

// Unlike `effect`, keeps the node's kind, so it can put an effect on a kind that may not declare
// one.
Node with_effect(Node n, EffectKind kind) {
  n.effect = kind;
  return n;
}

// Neither end is checked against a graph, so cases can name missing nodes and malformed ports.
Edge edge(std::string from, std::string from_port, std::string to, std::string to_port) {
  return Edge{{std::move(from), std::move(from_port)}, {std::move(to), std::move(to_port)}};
}

// Stamps the supported schema version; a case that needs another version must overwrite
// `schemaVersion` afterwards.
Graph graph(std::vector<Node> nodes, std::vector<Edge> edges = {}) {
  return Graph{GRAPH_SCHEMA_VERSION, std::move(nodes), std::move(edges)};
}

// "n0", "n1", ... (appended rather than "n" + ...: GCC 12 at -O3 warns
// wrongly about the overlap of the insert that operator+ does).
std::string bus_id(std::size_t i) {
  return std::string("n").append(std::to_string(i));
}

// `count` mix buses named n0, n1, ...
std::vector<Node> buses(std::size_t count) {
  std::vector<Node> nodes;
  // Numbering starts at 0, so 257 buses end at n256.
  for (std::size_t i = 0; i < count; ++i) nodes.push_back(node(bus_id(i), NodeKind::mixBus));
  return nodes;
}

// `count` edges that make no cycle: each from n<i> to n<i+1>, cycling through
// the first `span` nodes, so pairs repeat.
std::vector<Edge> chain(std::size_t count, std::size_t span) {
  std::vector<Edge> edges;
  for (std::size_t i = 0; i < count; ++i) {
    // The start stays at or below `span - 2`, so the target stays within `span` nodes. With a span
    // of 256, edge 254 is n254 to n255 and edge 255 is n0 to n1 again. Edges lead only from a
    // lower number to the next higher one, which rules out a cycle. `span` must be at least 2, or
    // the remainder divides by zero.
    std::size_t from = i % (span - 1);
    edges.push_back(edge(bus_id(from), "out", bus_id(from + 1), "in"));
  }
  return edges;
}

// The display text of a validation's fault, empty on success.
std::string display(const Result<void, GraphError>& result) {
  return result ? "" : result.error().fmt();
}

// Holds its own copy of the graph, so a test can reuse or change its local nodes after listing
// them.
struct Case {
  std::string name;
  Graph graph;
  std::string error;  // the display text, empty when the graph is valid
};

// Uses EXPECT rather than ASSERT, so one failing case doesn't hide those after it; the name tells
// which row failed.
void check(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    EXPECT_EQ(display(c.graph.validate()), c.error) << c.name;
  }
}

// The constants that end in a colon and a space are prefixes to which a case adds the offending
// name. For an empty node ID nothing follows, so the whole text is the prefix itself.
const std::string kBadId = "node ID is empty, too long, malformed, or duplicated: ";
const std::string kMissing = "edge references a missing node: ";
// Followed by the node ID alone when a declared port is at fault, as in "a", and by node and port
// joined with a dot when an edge names the port, as in "bus.In".
const std::string kBadPort = "edge references an unavailable or malformed port: ";
const std::string kCycle = "graph contains a cycle";
const std::string kEffect =
    "effect nodes require one supported effect and other nodes cannot declare one";
const std::string kEndpoint = "virtual endpoint identity is missing or duplicated";

// Fixes the order of the first checks: version, then node count, then edge count, with node
// contents after the counts. The limits are inclusive: 256 nodes and 1024 edges pass, one more of
// either fails.
TEST(GraphValidate, SchemaVersionAndLimitsComeFirst) {
  // Breaks three rules at once: version 2, 300 nodes and 2000 edges. Only the version may be
  // reported.
  Graph v2 = graph(buses(300), chain(2000, 300));
  v2.schemaVersion = 2;
  Graph v0 = graph({});
  v0.schemaVersion = 0;
  Graph vmax = graph({});
  // The largest 32-bit unsigned value, which shows that the version is printed without a sign.
  vmax.schemaVersion = 4294967295u;
  std::vector<Node> bad_nodes = buses(257);
  // Empties the ID of the 257th node, so an ID check made before the count would report a
  // different fault.
  bad_nodes.back().id = "";
  check({
      {"empty graph", graph({}), ""},
      {"version 2 before limits", v2, "unsupported graph schema version 2"},
      {"version 0", v0, "unsupported graph schema version 0"},
      {"largest version", vmax, "unsupported graph schema version 4294967295"},
      {"256 nodes", graph(buses(256)), ""},
      {"257 nodes", graph(buses(257)), "graph has too many nodes"},
      {"257 nodes, one bad: the count wins", graph(bad_nodes), "graph has too many nodes"},
      {"1024 edges", graph(buses(256), chain(1024, 256)), ""},
      {"1025 edges", graph(buses(256), chain(1025, 256)), "graph has too many edges"},
      {"257 nodes and 1025 edges", graph(buses(257), chain(1025, 257)), "graph has too many nodes"},
  });
}

// IDs are limited to 64 bytes, compared with regard to case, and must be unique in the graph. The
// last two cases show that nodes are examined in list order and one node's checks finish before
// the next node's begin: a repeated ID on the third node is reported ahead of that node's own
// stray effect, yet a stray effect on the first node comes ahead of the repeat on the second.
TEST(GraphValidate, NodeIds) {
  const std::string id64(64, 'a');
  const std::string id65(65, 'a');
  check({
      {"64 bytes", graph({node(id64, NodeKind::mixBus)}), ""},
      {"65 bytes", graph({node(id65, NodeKind::mixBus)}), kBadId + id65},
      {"empty", graph({node("", NodeKind::mixBus)}), kBadId},
      {"space", graph({node("a b", NodeKind::mixBus)}), kBadId + "a b"},
      {"slash", graph({node("a/b", NodeKind::mixBus)}), kBadId + "a/b"},
      {"outside ASCII", graph({node("caf\xc3\xa9", NodeKind::mixBus)}), kBadId + "caf\xc3\xa9"},
      {"all allowed punctuation", graph({node("A-z.0:9_", NodeKind::mixBus)}), ""},
      {"ids differing in case", graph({node("a", NodeKind::mixBus), node("A", NodeKind::mixBus)}),
       ""},
      {"repeat fails at the later node",
       graph({node("a", NodeKind::mixBus), node("b", NodeKind::mixBus),
              with_effect(node("a", NodeKind::mixBus), EffectKind::gain)}),
       kBadId + "a"},
      {"first node's other faults come before a repeat",
       graph({with_effect(node("a", NodeKind::mixBus), EffectKind::gain),
              node("a", NodeKind::mixBus)}),
       kEffect},
  });
}

// Port names may have up to 32 bytes and must be unique within one list, but may recur on the
// other side or on another node. The fault names the node and not the port. The last case has both
// a port with a space and a missing effect, so it shows that ports are checked first.
TEST(GraphValidate, DeclaredPorts) {
  const std::string p32(32, 'p');
  const std::string p33(33, 'p');
  check({
      {"32-byte port", graph({ports(node("a", NodeKind::mixBus), {p32}, {p32})}), ""},
      {"33-byte input port", graph({ports(node("a", NodeKind::mixBus), {p33}, {})}),
       kBadPort + "a"},
      {"33-byte output port", graph({ports(node("a", NodeKind::mixBus), {}, {"x", p33})}),
       kBadPort + "a"},
      {"empty port name", graph({ports(node("a", NodeKind::mixBus), {""}, {})}), kBadPort + "a"},
      {"repeat in one list", graph({ports(node("a", NodeKind::mixBus), {"x", "y", "x"}, {})}),
       kBadPort + "a"},
      {"same name on both sides", graph({ports(node("a", NodeKind::mixBus), {"x"}, {"x"})}), ""},
      {"same name on two nodes",
       graph({ports(node("a", NodeKind::mixBus), {"x"}, {}),
              ports(node("b", NodeKind::mixBus), {"x"}, {})}),
       ""},
      {"port fault before effect fault", graph({ports(node("fx", NodeKind::effect), {"a b"}, {})}),
       kBadPort + "fx"},
  });
}

// Within a node the effect is checked before the endpoint identity. Endpoint identities have their
// own space: they may equal a node ID but not another virtual endpoint's identity. Length 64
// passes and 65 fails.
TEST(GraphValidate, EffectsAndVirtualEndpoints) {
  Node no_endpoint = node("v", NodeKind::virtualEndpoint);
  Node mix_bad_endpoint = node("m", NodeKind::mixBus);
  // On a mix bus this field is neither checked for form nor counted as a taken identity, so this
  // malformed value must still pass.
  mix_bad_endpoint.endpointId = "not valid!";
  std::vector<Node> four = {endpoint("v1", "e1"), endpoint("v2", "e2"), endpoint("v3", "e3"),
                            endpoint("v4", "e4")};
  // Five valid endpoints with distinct identities, one above the limit of four, so the count is
  // the only fault.
  std::vector<Node> five = four;
  five.push_back(endpoint("v5", "e5"));
  // Adds an effect node without an effect as the sixth. Its fault is expected instead of the
  // limit, so the limit may be judged only after the nodes have been walked.
  std::vector<Node> five_then_bad = five;
  five_then_bad.push_back(node("x", NodeKind::effect));
  // The fifth endpoint reuses "e1", breaking the identity rule and the limit together; the
  // identity fault must win.
  std::vector<Node> five_last_bad = four;
  five_last_bad.push_back(endpoint("v5", "e1"));
  Node mix_with_endpoint = node("m", NodeKind::mixBus);
  mix_with_endpoint.endpointId = "e";
  check({
      {"effect node with effect", graph({effect("fx", EffectKind::polarity)}), ""},
      {"effect node without effect", graph({node("fx", NodeKind::effect)}), kEffect},
      {"mix bus with effect", graph({with_effect(node("m", NodeKind::mixBus), EffectKind::gain)}),
       kEffect},
      {"virtual endpoint with effect: effect fault first",
       graph({with_effect(no_endpoint, EffectKind::gain)}), kEffect},
      {"virtual endpoint", graph({endpoint("v", "e")}), ""},
      {"endpoint id equal to another node's id",
       graph({node("e", NodeKind::mixBus), endpoint("v", "e")}), ""},
      {"endpoint id equal to its own node id", graph({endpoint("v", "v")}), ""},
      {"no endpoint id", graph({no_endpoint}), kEndpoint},
      {"empty endpoint id", graph({endpoint("v", "")}), kEndpoint},
      {"64-byte endpoint id", graph({endpoint("v", std::string(64, 'e'))}), ""},
      {"65-byte endpoint id", graph({endpoint("v", std::string(65, 'e'))}), kEndpoint},
      {"endpoint id with a space", graph({endpoint("v", "e 1")}), kEndpoint},
      {"repeated endpoint id", graph({endpoint("v1", "e"), endpoint("v2", "e")}), kEndpoint},
      {"first endpoint's other faults come before a repeated id",
       graph({with_effect(endpoint("v1", "e"), EffectKind::gain), endpoint("v2", "e")}), kEffect},
      {"a mix bus's endpoint id is not published",
       graph({mix_with_endpoint, endpoint("v", "e")}), ""},
      {"malformed endpoint id on a mix bus", graph({mix_bad_endpoint}), ""},
      {"four endpoints", graph(four), ""},
      {"five endpoints", graph(five), "published endpoint limit exceeded"},
      {"five endpoints and a later faulty node", graph(five_then_bad), kEffect},
      {"fifth endpoint repeats an identity", graph(five_last_bad), kEndpoint},
  });
}

// Fixes the order of checks on one edge: source node exists, target node exists, source is not a
// virtual endpoint, source port, target port. An edge from in.x to bus.y is thus reported as
// "in.x". Port names match exactly, so "Out" and "output" are not "out", and declaring ports on a
// side takes away that side's implicit name.
TEST(GraphValidate, EdgeEnds) {
  Node in = node("in", NodeKind::physicalInput);
  Node bus = node("bus", NodeKind::mixBus);
  Node ve = endpoint("ve", "e");
  check({
      {"implicit out to implicit in", graph({in, bus}, {edge("in", "out", "bus", "in")}), ""},
      {"no nodes, one edge", graph({}, {edge("a", "out", "b", "in")}), kMissing + "a"},
      {"both ends missing: source reported", graph({in}, {edge("x", "out", "y", "in")}),
       kMissing + "x"},
      {"missing target", graph({in}, {edge("in", "out", "y", "in")}), kMissing + "y"},
      {"virtual endpoint to a missing node", graph({ve}, {edge("ve", "out", "y", "in")}),
       kMissing + "y"},
      {"virtual endpoint as source", graph({ve, bus}, {edge("ve", "out", "bus", "in")}),
       "a virtual endpoint cannot feed a graph"},
      {"virtual endpoint with declared outputs as source",
       graph({ports(ve, {}, {"o"}), bus}, {edge("ve", "o", "bus", "in")}),
       "a virtual endpoint cannot feed a graph"},
      {"virtual endpoint as target", graph({bus, ve}, {edge("bus", "out", "ve", "in")}), ""},
      {"source port output", graph({in, bus}, {edge("in", "output", "bus", "in")}),
       kBadPort + "in.output"},
      {"source port Out", graph({in, bus}, {edge("in", "Out", "bus", "in")}), kBadPort + "in.Out"},
      {"target port In", graph({in, bus}, {edge("in", "out", "bus", "In")}), kBadPort + "bus.In"},
      {"source port checked before target port", graph({in, bus}, {edge("in", "x", "bus", "y")}),
       kBadPort + "in.x"},
      {"malformed edge port", graph({in, bus}, {edge("in", "o t", "bus", "in")}),
       kBadPort + "in.o t"},
      {"declared outputs replace out",
       graph({ports(in, {}, {"left"}), bus}, {edge("in", "out", "bus", "in")}),
       kBadPort + "in.out"},
      {"declared output used",
       graph({ports(in, {}, {"left", "right"}), bus}, {edge("in", "right", "bus", "in")}), ""},
      {"declared inputs replace in",
       graph({in, ports(bus, {"a"}, {})}, {edge("in", "out", "bus", "in")}), kBadPort + "bus.in"},
      {"empty edge ports", graph({in, bus}, {edge("in", "", "bus", "in")}), kBadPort + "in."},
  });
}

// Which kinds have the implicit "out" and "in", and which may start an edge.
TEST(GraphValidate, ImplicitPortsByKind) {
  struct KindCase {
    NodeKind kind;
    bool implicit_out;
    bool implicit_in;
  };
  // The loop covers just the kinds listed, so a new node kind needs its own row here.
  const KindCase kinds[] = {
      {NodeKind::physicalInput, true, false},
      {NodeKind::applicationInput, true, false},
      {NodeKind::systemAudioInput, true, false},
      {NodeKind::fileInput, true, false},
      {NodeKind::mixBus, true, true},
      {NodeKind::monitorBus, true, true},
      {NodeKind::effect, true, true},
      {NodeKind::recorder, false, true},
      {NodeKind::virtualEndpoint, false, true},
      {NodeKind::physicalOutput, false, true},
  };
  for (const KindCase& k : kinds) {
    // Makes a node that is valid by itself: a virtual endpoint needs an identity and an effect
    // node needs an effect. Without these, the cases that expect success would fail on the node
    // instead of testing its ports.
    auto make = [&](std::string id) {
      Node n = k.kind == NodeKind::virtualEndpoint ? endpoint(id, "e-" + id) : node(id, k.kind);
      if (k.kind == NodeKind::effect) n.effect = EffectKind::gain;
      return n;
    };
    Node bus = node("bus", NodeKind::mixBus);
    std::string name(k.kind.name());
    std::string as_source =
        display(graph({make("k"), bus}, {edge("k", "out", "bus", "in")}).validate());
    // Here the node under test is the second in the list and the edge's target; the mix bus
    // supplies the "out" it needs.
    std::string as_target =
        display(graph({bus, make("k")}, {edge("bus", "out", "k", "in")}).validate());
    // A virtual endpoint is refused as a source before its port is looked at, so the missing "out"
    // never shows in the text and `implicit_out` is not consulted for it.
    if (k.kind == NodeKind::virtualEndpoint) {
      EXPECT_EQ(as_source, "a virtual endpoint cannot feed a graph");
    } else {
      EXPECT_EQ(as_source, k.implicit_out ? "" : kBadPort + "k.out") << name;
    }
    EXPECT_EQ(as_target, k.implicit_in ? "" : kBadPort + "k.in") << name;

    // Declared ports work on every kind that may start an edge.
    Node declared = ports(make("k"), {"i"}, {"o"});
    // Outputs are tried only under this condition because a virtual endpoint stays barred as a
    // source even with declared outputs. The input check below has no condition: a physical input,
    // which has no implicit "in", can still be a target once it declares "i".
    if (k.kind.may_start_edge()) {
      EXPECT_EQ(display(graph({declared, bus}, {edge("k", "o", "bus", "in")}).validate()), "")
          << name;
    }
    EXPECT_EQ(display(graph({bus, declared}, {edge("bus", "out", "k", "i")}).validate()), "")
        << name;
  }
}

// The cycle check comes after the edge checks: a loop between a and b followed by an edge to the
// missing "zz" reports the missing node. Reaching a node twice is no cycle, as the doubled edge
// and the diamond show. In the ring case s feeds a but lies outside the loop a, b, c, so the
// search must get past it.
TEST(GraphValidate, Cycles) {
  Node a = node("a", NodeKind::mixBus);
  Node b = node("b", NodeKind::mixBus);
  Node c = node("c", NodeKind::mixBus);
  check({
      {"self-loop", graph({a}, {edge("a", "out", "a", "in")}), kCycle},
      {"two nodes both ways",
       graph({a, b}, {edge("a", "out", "b", "in"), edge("b", "out", "a", "in")}), kCycle},
      {"same edge twice", graph({a, b}, {edge("a", "out", "b", "in"), edge("a", "out", "b", "in")}),
       ""},
      {"diamond",
       graph({a, b, c, node("d", NodeKind::mixBus)},
             {edge("a", "out", "b", "in"), edge("a", "out", "c", "in"), edge("b", "out", "d", "in"),
              edge("c", "out", "d", "in")}),
       ""},
      {"three-node ring behind a clean prefix",
       graph({node("s", NodeKind::physicalInput), a, b, c},
             {edge("s", "out", "a", "in"), edge("a", "out", "b", "in"), edge("b", "out", "c", "in"),
              edge("c", "out", "a", "in")}),
       kCycle},
      {"cycle and a later missing node",
       graph({a, b}, {edge("a", "out", "b", "in"), edge("b", "out", "a", "in"),
                      edge("a", "out", "zz", "in")}),
       kMissing + "zz"},
      {"cycle and a later bad port",
       graph({a}, {edge("a", "out", "a", "in"), edge("a", "o", "a", "in")}), kBadPort + "a.o"},
      {"nodes without edges", graph({a, b, c}), ""},
  });
}

// Names go into the text unescaped, as the ID with a quote in it shows. An invalid port has two
// forms, node alone or node and port.
TEST(GraphError, DisplayTextsByKind) {
  const std::pair<GraphError, std::string> cases[] = {
      {GraphError::UnsupportedSchemaVersion(7), "unsupported graph schema version 7"},
      {GraphError::TooManyNodes(), "graph has too many nodes"},
      {GraphError::TooManyEdges(), "graph has too many edges"},
      {GraphError::InvalidNodeId("x\"y"), kBadId + "x\"y"},
      {GraphError::MissingNode("m"), kMissing + "m"},
      {GraphError::InvalidPort("n"), kBadPort + "n"},
      {GraphError::InvalidPort("n", "p"), kBadPort + "n.p"},
      {GraphError::GraphCycle(), kCycle},
      {GraphError::TooManyPublishedEndpoints(), "published endpoint limit exceeded"},
      {GraphError::VirtualEndpointAsSource(), "a virtual endpoint cannot feed a graph"},
      {GraphError::InvalidVirtualEndpoint(), kEndpoint},
      {GraphError::EffectMismatch(), kEffect},
  };
  for (const auto& [error, text] : cases) EXPECT_EQ(error.fmt(), text);
  // Fixes the numeric value of this kind, so reordering the kinds in a way that moves it fails
  // here.
  EXPECT_EQ(static_cast<int>(GraphError::Kind::EffectMismatch), 10);
}

// The allowed set is 26 upper-case letters, 26 lower-case letters, 10 digits and 4 punctuation
// marks, 66 in all.
TEST(IsValidIdentifier, AcceptsExactlyTheSixtySixBytes) {
  const std::string allowed = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-.:_";
  ASSERT_EQ(allowed.size(), 66u);
  // Counts in an `int` because an 8-bit type would wrap at 255 and never reach 256.
  for (int b = 0; b < 256; ++b) {
    const std::string text(1, static_cast<char>(b));
    // The search covers the 66 characters and not the string's terminator, so byte 0 is expected
    // to be refused.
    EXPECT_EQ(is_valid_identifier(text, 1), allowed.find(static_cast<char>(b)) != std::string::npos)
        << "byte " << b;
  }
  // The second argument is an inclusive maximum length: with 5, five letters pass and six fail,
  // while the empty text fails whatever room is left.
  EXPECT_FALSE(is_valid_identifier("", 5));
  EXPECT_TRUE(is_valid_identifier("abcde", 5));
  EXPECT_FALSE(is_valid_identifier("abcdef", 5));
}

}  // namespace
}  // namespace kelvarine::graph
