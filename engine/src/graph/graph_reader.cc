// Every record is read by one walk: the keyed form takes the object's
// members in the order it yields them and looks for missing required fields
// afterwards; the positional form takes the elements in order and checks the
// array's length afterwards. In all four records the required fields come
// first in declared order, so "required" is a count of leading fields.
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "graph/graph.h"
#include "json/describe.h"

namespace kelvarine::graph {
namespace {

using json::Error;
using json::JsonValue;
using Status = Result<void, Error>;

// Describes one record to the shared walk. A field's index in `fields` is its bit in the `seen`
// mask, its place in the positional form and the number handed to the field reader, so reordering
// the names means changing that reader too.
struct RecordShape {
  std::string_view type_text;    // "struct Node"
  std::string_view length_text;  // "struct Node with 7 elements"
  // A view only; the name arrays below are namespace constants and outlive it.
  std::span<const std::string_view> fields;
  std::size_t required;
};

constexpr std::array<std::string_view, 3> kGraphFields = {"schemaVersion", "nodes", "edges"};
constexpr std::array<std::string_view, 7> kNodeFields = {
    "id", "kind", "endpointId", "channelLayout", "inputPorts", "outputPorts", "effect"};
constexpr std::array<std::string_view, 2> kEdgeFields = {"from", "to"};
constexpr std::array<std::string_view, 2> kConnectionFields = {"nodeId", "port"};

constexpr RecordShape kGraphShape = {"struct Graph", "struct Graph with 3 elements", kGraphFields,
                                     3};
// Only "id" and "kind" are required; the other five fields keep the defaults of `Node` when left
// out.
constexpr RecordShape kNodeShape = {"struct Node", "struct Node with 7 elements", kNodeFields, 2};
constexpr RecordShape kEdgeShape = {"struct Edge", "struct Edge with 2 elements", kEdgeFields, 2};
constexpr RecordShape kConnectionShape = {"struct Connection", "struct Connection with 2 elements",
                                          kConnectionFields, 2};

// Reads `value` into `record`, which holds the defaults, `read_field(record,
// i, value)` reading field i of `shape.fields`.
template <class Record, class ReadField>
Status read_record(const JsonValue& value, Record& record, const RecordShape& shape,
                   ReadField read_field) {
  if (value.is_object()) {
    // One bit per field of the shape, which limits a record to 32 fields; the largest here has 7.
    std::uint32_t seen = 0;
    for (const json::JsonMember& member : value.as_object()) {
      std::size_t field = 0;
      while (field < shape.fields.size() && shape.fields[field] != member.key) ++field;
      if (field == shape.fields.size()) continue;
      // A bad value ends the walk before missing fields are looked for: a node of just {"id": 5}
      // is refused for the type of "id", not for lacking "kind".
      if (Status status = read_field(record, field, member.value); !status) return status;
      // For a node, "id" sets 1 and "kind" sets 2, so a mask of 3 already satisfies the required
      // fields.
      seen |= 1u << field;
    }
    // Goes in declared order, so an empty node object reports "id" and not "kind".
    for (std::size_t field = 0; field < shape.required; ++field) {
      if ((seen & (1u << field)) == 0) return fail(Error::missing_field(shape.fields[field]));
    }
    return {};
  }
  if (value.is_array()) {
    const json::JsonArray& elements = value.as_array();
    // Surplus elements are not read, only counted. With 9 elements for a node, the first 7 are
    // read and may fail with their own error; only if they pass does the length check refuse the
    // array.
    const std::size_t given = std::min(elements.size(), shape.fields.size());
    for (std::size_t field = 0; field < given; ++field) {
      if (Status status = read_field(record, field, elements[field]); !status) return status;
    }
    // Reached only when the elements present were good. A node array of 1 element fails here,
    // while 2 to 7 elements are accepted.
    if (elements.size() < shape.required) {
      return fail(Error::invalid_length(elements.size(), shape.length_text));
    }
    if (elements.size() > shape.fields.size()) {
      return fail(Error::invalid_length(elements.size(), "fewer elements in array"));
    }
    return {};
  }
  return fail(Error::invalid_type(json::describe(value), shape.type_text));
}

// Field readers: each stores a successfully read value into `out`.

Status read_text(const JsonValue& value, std::string& out) {
  if (!value.is_text())
    return fail(Error::invalid_type(json::describe(value), json::kExpectString));
  out.assign(value.as_text());
  return {};
}

Status read_optional_text(const JsonValue& value, std::optional<std::string>& out) {
  // Null counts as left out: `out` stays as it was, which in a fresh `Node` means no endpoint id.
  if (value.is_null()) return {};
  if (!value.is_text())
    return fail(Error::invalid_type(json::describe(value), json::kExpectString));
  out.emplace(value.as_text());
  return {};
}

Status read_text_list(const JsonValue& value, std::vector<std::string>& out) {
  if (!value.is_array()) return fail(Error::invalid_type(json::describe(value), "a sequence"));
  const json::JsonArray& elements = value.as_array();
  out.clear();
  out.reserve(elements.size());
  for (const JsonValue& element : elements) {
    if (!element.is_text())
      return fail(Error::invalid_type(json::describe(element), json::kExpectString));
    out.emplace_back(element.as_text());
  }
  return {};
}

// Accepts unsigned integers up to 4294967295. Larger and signed ones are invalid values, whereas
// floats and non-numbers are invalid types.
Status read_u32(const JsonValue& value, std::uint32_t& out) {
  if (!value.is_number()) return fail(Error::invalid_type(json::describe(value), json::kExpectU32));
  switch (value.number_kind()) {
    case json::NumberKind::kUnsigned:
      // The comparison is made before narrowing; otherwise 4294967296 would wrap to 0 and be taken
      // as a schema version.
      if (value.as_unsigned() > std::numeric_limits<std::uint32_t>::max()) {
        return fail(
            Error::invalid_value(json::describe_unsigned(value.as_unsigned()), json::kExpectU32));
      }
      out = static_cast<std::uint32_t>(value.as_unsigned());
      return {};
    case json::NumberKind::kSigned:
      return fail(Error::invalid_value(json::describe_signed(value.as_signed()), json::kExpectU32));
    case json::NumberKind::kFloat:
      // Leaves the switch for the invalid-type error below, so a number held as a float is refused
      // even if it has no fractional part.
      break;
  }
  return fail(Error::invalid_type(json::describe(value), json::kExpectU32));
}

// Stores an enumeration reader's value into `out`, or passes its error on.
template <class T, class U>
Status store(Result<T, Error>&& result, U& out) {
  // `T` and `U` are separate so that the reader's result type need only be assignable to the
  // field. On failure `out` is left untouched.
  if (!result) return fail(std::move(result).error());
  out = std::move(result).value();
  return {};
}

Status read_connection(const JsonValue& value, Connection& out) {
  return read_record(value, out, kConnectionShape,
                     [](Connection& connection, std::size_t field, const JsonValue& v) {
                       // The shape has two fields, so `field` is 0 or 1 and the else branch can
                       // only mean "port".
                       return read_text(v, field == 0 ? connection.nodeId : connection.port);
                     });
}

Status read_edge(const JsonValue& value, Edge& out) {
  return read_record(value, out, kEdgeShape, [](Edge& edge, std::size_t field, const JsonValue& v) {
    // Each end is itself a whole record, so the two JSON forms may be mixed: an array edge can
    // hold object connections.
    return read_connection(v, field == 0 ? edge.from : edge.to);
  });
}

Status read_node(const JsonValue& value, Node& out) {
  return read_record(value, out, kNodeShape, [](Node& node, std::size_t field, const JsonValue& v) {
    // The case numbers are indexes into `kNodeFields`.
    switch (field) {
      case 0:
        return read_text(v, node.id);
      case 1:
        return store(NodeKind::from_json(v), node.kind);
      case 2:
        return read_optional_text(v, node.endpointId);
      case 3:
        // Null is refused here, unlike for fields 2 and 6. An array node that gives ports must
        // therefore also spell out its layout, while an object node can omit it and get mono.
        return store(ChannelLayout::from_json(v), node.channelLayout);
      case 4:
        return read_text_list(v, node.inputPorts);
      case 5:
        return read_text_list(v, node.outputPorts);
      // Only index 6, "effect", gets here, since the walk passes no index beyond the shape's
      // fields.
      default:
        return store(EffectKind::from_json(v), node.effect);
    }
  });
}

// Reads a list of records, each element by `read_element` into a record
// made in place.
template <class Record, class ReadElement>
Status read_list(const JsonValue& value, std::vector<Record>& out, ReadElement read_element) {
  if (!value.is_array()) return fail(Error::invalid_type(json::describe(value), "a sequence"));
  const json::JsonArray& elements = value.as_array();
  out.clear();
  out.reserve(elements.size());
  for (const JsonValue& element : elements) {
    // The element is added before it is read, so a failure leaves a partly filled record at the
    // end of `out`. That is harmless as long as callers discard the list on error, as `read_owned`
    // does.
    if (Status status = read_element(element, out.emplace_back()); !status) return status;
  }
  return {};
}

Status read_graph(const JsonValue& value, Graph& out) {
  return read_record(value, out, kGraphShape,
                     [](Graph& graph, std::size_t field, const JsonValue& v) {
                       switch (field) {
                         case 0:
                           return read_u32(v, graph.schemaVersion);
                         case 1:
                           // Reading sets no limit on the number of nodes or edges; that is left
                           // to `Graph::validate`.
                           return read_list(v, graph.nodes, read_node);
                         default:
                           return read_list(v, graph.edges, read_edge);
                       }
                     });
}

// The public readers own their value; each reads it, drops it and gives the
// record.
template <class Record>
Result<Record, Error> read_owned(JsonValue value, Status (*read)(const JsonValue&, Record&)) {
  // Starts from the record's member defaults, which is what omitted optional fields end up with.
  // On failure only the error leaves this function, so a half-read record never reaches a caller.
  Record record;
  if (Status status = read(value, record); !status) return fail(std::move(status).error());
  return record;
}

}  // namespace

Result<Connection, Error> Connection::from_json(JsonValue value) {
  return read_owned(std::move(value), read_connection);
}

Result<Edge, Error> Edge::from_json(JsonValue value) {
  return read_owned(std::move(value), read_edge);
}

Result<Node, Error> Node::from_json(JsonValue value) {
  return read_owned(std::move(value), read_node);
}

Result<std::vector<Node>, Error> read_nodes(JsonValue value) {
  // The record type is spelled out because it cannot be deduced from a lambda; once it is known,
  // the captureless lambda converts to the function pointer.
  return read_owned<std::vector<Node>>(
      std::move(value),
      [](const JsonValue& v, std::vector<Node>& out) { return read_list(v, out, read_node); });
}

Result<std::vector<Edge>, Error> read_edges(JsonValue value) {
  return read_owned<std::vector<Edge>>(
      std::move(value),
      [](const JsonValue& v, std::vector<Edge>& out) { return read_list(v, out, read_edge); });
}

// The whole tree is read in this one call, depth first: graph, then its lists, nodes and edges,
// and the connections within edges. The first error at any depth comes back unchanged, with
// nothing added about where it occurred.
Result<Graph, Error> Graph::from_json(JsonValue value) {
  return read_owned(std::move(value), read_graph);
}

}  // namespace kelvarine::graph
