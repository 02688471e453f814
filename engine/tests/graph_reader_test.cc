/*
 * Checks how JSON documents become graphs, nodes, edges and connections, and which fault is
 * reported when a document has several. A table row is parsed, passed to one reader and reduced by
 * error_of to a string that must match exactly. The tables therefore pin messages and reading
 * order but not the values read; separate assertions compare the fields of successful readings.
 * Objects are read in key order and then checked for missing members, while arrays are read by
 * position and their length is judged after the elements that are present.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graph/graph.h"
#include "graph_test_support.h"

namespace kelvarine::graph {
namespace {

using test_support::parse;

// The reading error's display text, empty when the read succeeds.
template <class T>
std::string error_of(const Result<T, json::Error>& result) {
  // The value's type does not matter here, so one check serves single objects and lists alike.
  return result ? "" : result.error().display();
}

struct Case {
  std::string json;
  std::string error;  // empty: the read succeeds
};

// The reader gets a freshly parsed value of its own for each row, which it may consume. A mismatch
// does not end the loop.
template <class Read>
void check(const std::vector<Case>& cases, Read read) {
  for (const Case& c : cases) EXPECT_EQ(error_of(read(parse(c.json))), c.error) << c.json;
}

const std::string& kNodeKinds = test_support::kNodeKindChoices;

// Each struct can be written as an object or as an array of its fields in a fixed order, and the
// two forms may be nested in one another.
TEST(GraphFromJson, BothFormsGiveTheSameGraph) {
  // Unknown members such as "extra" are skipped whatever they hold, and members may come in any
  // order, as in the edge's "to". The repeated port name "a" is kept, since reading does not look
  // for duplicates.
  Result<Graph, json::Error> keyed = Graph::from_json(parse(R"({
      "schemaVersion": 1, "extra": [1, {"x": null}],
      "nodes": [{"id": "in", "kind": "physicalInput"},
                {"id": "fx", "kind": {"effect": null}, "effect": "gain", "channelLayout": "stereo",
                 "inputPorts": ["a", "b", "a"], "outputPorts": [], "endpointId": "e"}],
      "edges": [{"from": {"nodeId": "in", "port": "out"}, "to": {"port": "a", "nodeId": "fx"}}]})"));
  // A node's positions are id, kind, endpointId, channelLayout, inputPorts, outputPorts, effect.
  // The first node stops after its kind, so the other five fields take their defaults.
  Result<Graph, json::Error> positional = Graph::from_json(parse(R"([1,
      [["in", "physicalInput"], ["fx", "effect", "e", "stereo", ["a", "b", "a"], [], "gain"]],
      [[["in", "out"], ["fx", "a"]]]])"));
  // Both results are dereferenced below, so a failed reading must end the test here, with its
  // error shown.
  ASSERT_TRUE(keyed) << keyed.error().display();
  ASSERT_TRUE(positional) << positional.error().display();
  EXPECT_EQ(*keyed, *positional);

  // The expected graph is built by hand as well, because two readings that were wrong in the same
  // way would still equal each other. Fields not set here, such as the output ports, rely on the
  // defaults of Node.
  Node fx;
  fx.id = "fx";
  fx.kind = NodeKind::effect;
  fx.endpointId = "e";
  fx.channelLayout = ChannelLayout::stereo;
  fx.inputPorts = {"a", "b", "a"};
  fx.effect = EffectKind::gain;
  Node in;
  in.id = "in";
  in.kind = NodeKind::physicalInput;
  // Nodes and edges keep the document's order, so "in" must come before "fx".
  const Graph expected{1, {in, fx}, {Edge{{"in", "out"}, {"fx", "a"}}}};
  EXPECT_EQ(*keyed, expected);
}

// Two orders matter. Present members are read in key order, so a bad "edges" hides a bad "nodes".
// Missing members are then reported in the order schemaVersion, nodes, edges, so {} names
// `schemaVersion`. The version must be an integer from 0 to 4294967295: one more is an invalid
// value, while 1.0 is an invalid type, and so is -0, which is parsed as a floating point number.
// Names are case-sensitive, so "Edges" is an unknown member and `edges` is missing. In the array
// form, all three elements are required.
TEST(GraphFromJson, ReportsTheFirstFaultOfItsWalk) {
  check(
      {
          {R"({"schemaVersion": 1, "nodes": [], "edges": []})", ""},
          {R"([1, [], []])", ""},
          {R"({"schemaVersion": 4294967295, "nodes": [], "edges": []})", ""},
          {R"({})", "missing field `schemaVersion`"},
          {R"({"nodes": [], "edges": []})", "missing field `schemaVersion`"},
          {R"({"schemaVersion": 1, "edges": []})", "missing field `nodes`"},
          {R"({"schemaVersion": 1, "nodes": []})", "missing field `edges`"},
          {R"({"Edges": [], "nodes": [], "schemaVersion": 1})", "missing field `edges`"},
          // Present members are read before anything is found missing.
          {R"({"nodes": 5})", "invalid type: integer `5`, expected a sequence"},
          // "edges" sorts before "nodes", "nodes" before "schemaVersion".
          {R"({"schemaVersion": null, "nodes": [5], "edges": {}})",
           "invalid type: map, expected a sequence"},
          {R"({"schemaVersion": null, "nodes": [5], "edges": []})",
           "invalid type: integer `5`, expected struct Node"},
          {R"({"schemaVersion": null, "nodes": [], "edges": []})",
           "invalid type: null, expected u32"},
          {R"({"schemaVersion": 4294967296, "nodes": [], "edges": []})",
           "invalid value: integer `4294967296`, expected u32"},
          {R"({"schemaVersion": -1, "nodes": [], "edges": []})",
           "invalid value: integer `-1`, expected u32"},
          {R"({"schemaVersion": 1.0, "nodes": [], "edges": []})",
           "invalid type: floating point `1.0`, expected u32"},
          {R"({"schemaVersion": -0, "nodes": [], "edges": []})",
           "invalid type: floating point `-0.0`, expected u32"},
          {R"({"schemaVersion": "1", "nodes": [], "edges": []})",
           R"(invalid type: string "1", expected u32)"},
          {R"({"schemaVersion": 1, "nodes": null, "edges": []})",
           "invalid type: null, expected a sequence"},
          {R"({"schemaVersion": 1, "nodes": {}, "edges": []})",
           "invalid type: map, expected a sequence"},
          {R"({"schemaVersion": 1, "schemaVersion": 2, "nodes": [], "edges": []})", ""},
          {"null", "invalid type: null, expected struct Graph"},
          {R"("graph")", R"(invalid type: string "graph", expected struct Graph)"},
          {"true", "invalid type: boolean `true`, expected struct Graph"},
          {"[]", "invalid length 0, expected struct Graph with 3 elements"},
          {"[1]", "invalid length 1, expected struct Graph with 3 elements"},
          {"[1, []]", "invalid length 2, expected struct Graph with 3 elements"},
          {"[1, [], [], 0]", "invalid length 4, expected fewer elements in array"},
          // Elements before the gap, or before the surplus, are read first.
          {"[1, 5]", "invalid type: integer `5`, expected a sequence"},
          {"[1, [], 5, 0]", "invalid type: integer `5`, expected a sequence"},
          {"[null]", "invalid type: null, expected u32"},
      },
      [](json::JsonValue v) { return Graph::from_json(std::move(v)); });
}

// The reader sets no limit that 301 nodes would reach: it goes on to the last one and reports that
// node's bad kind, not the number of nodes.
TEST(GraphFromJson, ReadsEveryNodeBeforeCounting) {
  std::string nodes;
  // These entries end in a comma, so the list is valid JSON only once the last node is appended.
  for (int i = 0; i < 300; ++i)
    nodes += R"({"id": "n)" + std::to_string(i) + R"(", "kind": "mixBus"},)";
  nodes += R"({"id": "last", "kind": "hub"})";
  Result<Graph, json::Error> read =
      Graph::from_json(parse(R"({"schemaVersion": 1, "edges": [], "nodes": [)" + nodes + "]}"));
  EXPECT_EQ(error_of(read), "unknown variant `hub`, " + kNodeKinds);
}

// Only id and kind are required, although the length message speaks of 7 elements. Null is
// accepted for endpointId and effect but not for channelLayout or the port lists, which must be
// left out to get their defaults. Key order decides between faults: with a bad id and a bad
// channelLayout, the layout is reported, and a bad kind is reported before the missing id. In an
// array of eight, a bad seventh element comes before the surplus one. Empty ids and port names
// pass, as reading checks types and not content.
TEST(NodeFromJson, FormsDefaultsAndFaults) {
  check(
      {
          {R"(["a", "mixBus"])", ""},
          {R"({"id": "a", "kind": "mixBus"})", ""},
          {R"(["fx", "effect", null, "mono", [], [], "gain"])", ""},
          {R"({"id": "a", "kind": "mixBus", "endpointId": null, "effect": null})", ""},
          {R"({"id": "", "kind": "mixBus", "inputPorts": [""]})", ""},
          {R"(["a"])", "invalid length 1, expected struct Node with 7 elements"},
          {R"([])", "invalid length 0, expected struct Node with 7 elements"},
          {R"([5])", "invalid type: integer `5`, expected a string"},
          {R"(["a", "mixBus", null, "mono", [], [], null, 8])",
           "invalid length 8, expected fewer elements in array"},
          {R"(["a", "mixBus", null, "mono", [], [], 7, 8])",
           "invalid type: integer `7`, expected string or map"},
          {R"(["fx", "effect", null, null])", "invalid type: null, expected string or map"},
          {R"(["a", "mixBus", 5])", "invalid type: integer `5`, expected a string"},
          {R"(["a", "mixBus", null, "mono", null])", "invalid type: null, expected a sequence"},
          {R"({"id": "a", "kind": "mixBus", "inputPorts": null})",
           "invalid type: null, expected a sequence"},
          {R"({"id": "a", "kind": "mixBus", "outputPorts": "out"})",
           R"(invalid type: string "out", expected a sequence)"},
          {R"({"id": "a", "kind": "mixBus", "inputPorts": ["in", 5]})",
           "invalid type: integer `5`, expected a string"},
          {R"({"id": "a", "kind": "mixBus", "channelLayout": null})",
           "invalid type: null, expected string or map"},
          {R"({"id": "a", "kind": "mixBus", "endpointId": 3})",
           "invalid type: integer `3`, expected a string"},
          {R"({"kind": "mixBus"})", "missing field `id`"},
          {R"({"id": "a"})", "missing field `kind`"},
          {R"({})", "missing field `id`"},
          {R"({"id": null, "kind": "mixBus"})", "invalid type: null, expected a string"},
          {R"({"id": 5, "kind": 7})", "invalid type: integer `5`, expected a string"},
          {R"({"id": 5, "channelLayout": 7})", "invalid type: integer `7`, expected string or map"},
          // Members are read in key order: channelLayout, effect, endpointId,
          // id, inputPorts, kind, outputPorts.
          {R"({"outputPorts": 1, "kind": 2, "inputPorts": 3, "id": 4, "endpointId": 5})",
           "invalid type: integer `5`, expected a string"},
          {R"({"outputPorts": 1, "kind": 2, "inputPorts": 3})",
           "invalid type: integer `3`, expected a sequence"},
          {R"({"outputPorts": 1, "kind": 2})", "invalid type: integer `2`, expected string or map"},
          {R"({"id": "a", "kind": "mixBus", "outputPorts": [1]})",
           "invalid type: integer `1`, expected a string"},
          {R"({"ID": "a", "Kind": "mixBus"})", "missing field `id`"},
          {"5", "invalid type: integer `5`, expected struct Node"},
          {"null", "invalid type: null, expected struct Node"},
      },
      [](json::JsonValue v) { return Node::from_json(std::move(v)); });
}

// The table above shows that these forms are accepted; here the fields are checked, so that
// leaving a field out and writing its default give the same node.
TEST(NodeFromJson, AbsentAndNullOptionalsTakeTheirDefaults) {
  // The last text spells out all seven positions with the default values; the shorter ones stop
  // early or leave members out.
  for (const char* text :
       {R"(["a", "mixBus"])", R"({"id": "a", "kind": "mixBus"})",
        R"({"id": "a", "kind": "mixBus", "endpointId": null, "effect": null})",
        R"(["a", "mixBus", null])", R"(["a", "mixBus", null, "mono", [], [], null])"}) {
    Result<Node, json::Error> node = Node::from_json(parse(text));
    // The node is dereferenced next, so a failure must stop the test; the text tells which form
    // failed.
    ASSERT_TRUE(node) << text;
    EXPECT_EQ(node->id, "a");
    EXPECT_EQ(node->kind, NodeKind::mixBus);
    EXPECT_FALSE(node->endpointId) << text;
    EXPECT_EQ(node->channelLayout, ChannelLayout::mono);
    EXPECT_TRUE(node->inputPorts.empty());
    EXPECT_TRUE(node->outputPorts.empty());
    EXPECT_FALSE(node->effect) << text;
  }
  // Texts hold exactly what the document gave, escapes decoded.
  Result<Node, json::Error> node =
      Node::from_json(parse(R"({"id": " A\u00e9\n", "kind": "recorder"})"));
  // A failed reading has no node to look into, so the test ends here in that case.
  ASSERT_TRUE(node);
  EXPECT_EQ(node->id, " A\xc3\xa9\n");
}

// Both ends are required in either form, so an edge has no defaults to fall back on. The "from"
// end is read completely before "to": with {"from": {}, "to": 4} the missing `nodeId` inside
// "from" is reported and the 4 is not. The unknown "via" is skipped, while a third array element
// is refused.
TEST(EdgeFromJson, FormsAndFaults) {
  check(
      {
          {R"([["a", "out"], ["b", "in"]])", ""},
          {R"({"from": {"nodeId": "a", "port": "out"}, "to": {"nodeId": "b", "port": "in"}})", ""},
          {R"({"to": ["b", "in"], "from": {"port": "out", "nodeId": "a"}, "via": 1})", ""},
          {R"({})", "missing field `from`"},
          {R"({"from": ["a", "out"]})", "missing field `to`"},
          {R"({"to": ["b", "in"]})", "missing field `from`"},
          {R"([["a", "out"]])", "invalid length 1, expected struct Edge with 2 elements"},
          {R"([["a", "out"], ["b", "in"], 3])",
           "invalid length 3, expected fewer elements in array"},
          {R"({"from": null, "to": ["b", "in"]})",
           "invalid type: null, expected struct Connection"},
          {R"({"from": ["a", "out"], "to": 4})",
           "invalid type: integer `4`, expected struct Connection"},
          {R"({"from": {}, "to": 4})", "missing field `nodeId`"},
          {"true", "invalid type: boolean `true`, expected struct Edge"},
      },
      [](json::JsonValue v) { return Edge::from_json(std::move(v)); });
  // The table cannot tell whether the two ends were swapped, so one edge is compared field by
  // field.
  Result<Edge, json::Error> edge = Edge::from_json(parse(R"([["a", "out"], ["b", "in"]])"));
  ASSERT_TRUE(edge);
  // The extra parentheses keep the macro from splitting its argument at the commas inside the
  // braces.
  EXPECT_EQ(*edge, (Edge{{"a", "out"}, {"b", "in"}}));
}

// The node's id comes first in both forms: it is the first array element, and its key sorts before
// "port", so with 2 and 1 as values the 2 is reported. Neither member may be null, and a joined
// text such as "a.out" is not split into its parts.
TEST(ConnectionFromJson, FormsAndFaults) {
  check(
      {
          {R"(["a", "out"])", ""},
          {R"({"port": "out", "nodeId": "a"})", ""},
          {R"(["a"])", "invalid length 1, expected struct Connection with 2 elements"},
          {R"(["a", "out", "x"])", "invalid length 3, expected fewer elements in array"},
          {R"({"port": "out"})", "missing field `nodeId`"},
          {R"({"nodeId": "a"})", "missing field `port`"},
          {R"({"nodeId": "a", "port": 1})", "invalid type: integer `1`, expected a string"},
          {R"({"nodeId": 2, "port": 1})", "invalid type: integer `2`, expected a string"},
          {R"({"nodeId": "a", "port": null})", "invalid type: null, expected a string"},
          {R"([null, "out"])", "invalid type: null, expected a string"},
          {R"("a.out")", R"(invalid type: string "a.out", expected struct Connection)"},
      },
      [](json::JsonValue v) { return Connection::from_json(std::move(v)); });
}

// Lists are read from the front and stop at the first element that fails, whatever follows it.
TEST(ReadLists, ReportTheFirstFailingElement) {
  // The first two faulty rows hold the same two faults in opposite order, and the reported one
  // changes with them. A map is refused even when its keys look like indexes.
  check(
      {
          {R"([])", ""},
          {R"([["a", "mixBus"], {"id": "b", "kind": "x"}, 5])",
           "unknown variant `x`, " + kNodeKinds},
          {R"([["a", "mixBus"], 5, {"id": "b", "kind": "x"}])",
           "invalid type: integer `5`, expected struct Node"},
          {R"({"0": ["a", "mixBus"]})", "invalid type: map, expected a sequence"},
      },
      [](json::JsonValue v) { return read_nodes(std::move(v)); });
  // The fault surfaces from two levels down: the second edge's "from" has one element, and its
  // length is reported before the 1 standing in place of "to" is looked at.
  check(
      {
          {R"([])", ""},
          {R"([[["a", "out"], ["b", "in"]], [["a"], 1]])",
           "invalid length 1, expected struct Connection with 2 elements"},
          {"null", "invalid type: null, expected a sequence"},
      },
      [](json::JsonValue v) { return read_edges(std::move(v)); });
}

}  // namespace
}  // namespace kelvarine::graph
