// Feeds arbitrary text to the graph document's reader and validator: any
// JSON value must give a graph or one reading error without a position, and
// any graph must give success or one validation error, whose display text
// starts with its kind's fixed text. Value trees also copy and move whole.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "graph/graph.h"
#include "json_test_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  kelvarine::Result<kelvarine::json::JsonValue, kelvarine::json::Error> value =
      kelvarine::json::read_json_value(text);
  if (!value) return 0;
  // A copy of a built tree is a tree of its own and equal to it; the
  // original, moved on, still reads the same.
  const kelvarine::json::JsonValue copy = *value;
  if (!(copy == *value)) std::abort();
  kelvarine::json::JsonValue moved = std::move(*value);
  if (!(moved == copy)) std::abort();
  kelvarine::Result<kelvarine::graph::Graph, kelvarine::json::Error> graph =
      kelvarine::graph::Graph::from_json(std::move(moved));
  if (!graph) {
    if (graph.error().has_position() || graph.error().message().empty()) std::abort();
    return 0;
  }
  kelvarine::Result<void, kelvarine::graph::GraphError> valid = graph->validate();
  if (!valid) {
    const std::string_view fixed = kelvarine::graph::GraphError::fixed_text(valid.error().kind());
    if (valid.error().fmt().rfind(fixed, 0) != 0) std::abort();
  }
  return 0;
}
