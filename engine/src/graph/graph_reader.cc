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

struct RecordShape {
  std::string_view type_text;    // "struct Node"
  std::string_view length_text;  // "struct Node with 7 elements"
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
constexpr RecordShape kNodeShape = {"struct Node", "struct Node with 7 elements", kNodeFields, 2};
constexpr RecordShape kEdgeShape = {"struct Edge", "struct Edge with 2 elements", kEdgeFields, 2};
constexpr RecordShape kConnectionShape = {"struct Connection", "struct Connection with 2 elements",
                                          kConnectionFields, 2};

// Reads `value` into a default-made `Record`, `read_field(record, i, value)`
// reading field i of `shape.fields`.
template <class Record, class ReadField>
Result<Record, Error> read_record(JsonValue&& value, const RecordShape& shape,
                                  ReadField read_field) {
  Record record;
  if (value.is_object()) {
    std::uint32_t seen = 0;
    for (json::JsonMember& member : value.as_object()) {
      std::size_t field = 0;
      while (field < shape.fields.size() && shape.fields[field] != member.key) ++field;
      if (field == shape.fields.size()) continue;
      if (Status status = read_field(record, field, std::move(member.value)); !status) {
        return fail(std::move(status).error());
      }
      seen |= 1u << field;
    }
    for (std::size_t field = 0; field < shape.required; ++field) {
      if ((seen & (1u << field)) == 0) return fail(Error::missing_field(shape.fields[field]));
    }
    return record;
  }
  if (value.is_array()) {
    json::JsonArray& elements = value.as_array();
    const std::size_t given = std::min(elements.size(), shape.fields.size());
    for (std::size_t field = 0; field < given; ++field) {
      if (Status status = read_field(record, field, std::move(elements[field])); !status) {
        return fail(std::move(status).error());
      }
    }
    if (elements.size() < shape.required) {
      return fail(Error::invalid_length(elements.size(), shape.length_text));
    }
    if (elements.size() > shape.fields.size()) {
      return fail(Error::invalid_length(elements.size(), "fewer elements in array"));
    }
    return record;
  }
  return fail(Error::invalid_type(json::describe(value), shape.type_text));
}

// Field readers: each stores a successfully read value into `out`.

Status read_text(JsonValue&& value, std::string& out) {
  if (!value.is_text()) return fail(Error::invalid_type(json::describe(value), "a string"));
  out = std::move(value.as_text());
  return {};
}

Status read_optional_text(JsonValue&& value, std::optional<std::string>& out) {
  if (value.is_null()) return {};
  if (!value.is_text()) return fail(Error::invalid_type(json::describe(value), "a string"));
  out = std::move(value.as_text());
  return {};
}

Status read_text_list(JsonValue&& value, std::vector<std::string>& out) {
  if (!value.is_array()) return fail(Error::invalid_type(json::describe(value), "a sequence"));
  json::JsonArray& elements = value.as_array();
  out.clear();
  out.reserve(elements.size());
  for (JsonValue& element : elements) {
    if (!element.is_text()) return fail(Error::invalid_type(json::describe(element), "a string"));
    out.push_back(std::move(element.as_text()));
  }
  return {};
}

Status read_u32(const JsonValue& value, std::uint32_t& out) {
  constexpr std::string_view kU32 = "u32";
  if (!value.is_number()) return fail(Error::invalid_type(json::describe(value), kU32));
  switch (value.number_kind()) {
    case json::NumberKind::kUnsigned:
      if (value.as_unsigned() > std::numeric_limits<std::uint32_t>::max()) {
        return fail(Error::invalid_value(json::describe_unsigned(value.as_unsigned()), kU32));
      }
      out = static_cast<std::uint32_t>(value.as_unsigned());
      return {};
    case json::NumberKind::kSigned:
      return fail(Error::invalid_value(json::describe_signed(value.as_signed()), kU32));
    case json::NumberKind::kFloat:
      break;
  }
  return fail(Error::invalid_type(json::describe(value), kU32));
}

// Stores a reader's value into `out`, or passes its error on.
template <class T, class U>
Status store(Result<T, Error>&& result, U& out) {
  if (!result) return fail(std::move(result).error());
  out = std::move(result).value();
  return {};
}

// Reads a list of records, each element by `read_element`.
template <class Record, class ReadElement>
Result<std::vector<Record>, Error> read_list(JsonValue&& value, ReadElement read_element) {
  if (!value.is_array()) return fail(Error::invalid_type(json::describe(value), "a sequence"));
  json::JsonArray& elements = value.as_array();
  std::vector<Record> records;
  records.reserve(elements.size());
  for (JsonValue& element : elements) {
    Result<Record, Error> record = read_element(std::move(element));
    if (!record) return fail(std::move(record).error());
    records.push_back(std::move(record).value());
  }
  return records;
}

}  // namespace

Result<Connection, Error> Connection::from_json(JsonValue value) {
  return read_record<Connection>(
      std::move(value), kConnectionShape,
      [](Connection& connection, std::size_t field, JsonValue&& v) -> Status {
        return read_text(std::move(v), field == 0 ? connection.nodeId : connection.port);
      });
}

Result<Edge, Error> Edge::from_json(JsonValue value) {
  return read_record<Edge>(
      std::move(value), kEdgeShape, [](Edge& edge, std::size_t field, JsonValue&& v) -> Status {
        return store(Connection::from_json(std::move(v)), field == 0 ? edge.from : edge.to);
      });
}

Result<Node, Error> Node::from_json(JsonValue value) {
  return read_record<Node>(
      std::move(value), kNodeShape, [](Node& node, std::size_t field, JsonValue&& v) -> Status {
        switch (field) {
          case 0:
            return read_text(std::move(v), node.id);
          case 1:
            return store(NodeKind::from_json(std::move(v)), node.kind);
          case 2:
            return read_optional_text(std::move(v), node.endpointId);
          case 3:
            return store(ChannelLayout::from_json(std::move(v)), node.channelLayout);
          case 4:
            return read_text_list(std::move(v), node.inputPorts);
          case 5:
            return read_text_list(std::move(v), node.outputPorts);
          default:
            return store(EffectKind::from_json(std::move(v)), node.effect);
        }
      });
}

Result<std::vector<Node>, Error> read_nodes(JsonValue value) {
  return read_list<Node>(std::move(value), &Node::from_json);
}

Result<std::vector<Edge>, Error> read_edges(JsonValue value) {
  return read_list<Edge>(std::move(value), &Edge::from_json);
}

Result<Graph, Error> Graph::from_json(JsonValue value) {
  return read_record<Graph>(std::move(value), kGraphShape,
                            [](Graph& graph, std::size_t field, JsonValue&& v) -> Status {
                              switch (field) {
                                case 0:
                                  return read_u32(v, graph.schemaVersion);
                                case 1:
                                  return store(read_nodes(std::move(v)), graph.nodes);
                                default:
                                  return store(read_edges(std::move(v)), graph.edges);
                              }
                            });
}

}  // namespace kelvarine::graph
