// The bounds a graph document must keep to be applied, and the identifier
// rule that node ids, endpoint ids and port names share.
//
// `is_valid_identifier` accepts a text of 1 to `max_len` bytes, each one of
// A-Z, a-z, 0-9, '-', '.', ':' or '_'. Any other byte, including every byte
// of a character outside ASCII, fails it. It reads nothing but its arguments.
#ifndef KELVARINE_GRAPH_LIMITS_H_
#define KELVARINE_GRAPH_LIMITS_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine_limits.h"

namespace kelvarine::graph {

// The only `schemaVersion` a graph may carry.
inline constexpr std::uint32_t GRAPH_SCHEMA_VERSION = 1;
// Most nodes and edges in one graph (the limit itself passes).
inline constexpr std::size_t MAX_NODES = 256;
inline constexpr std::size_t MAX_EDGES = 1024;
// Longest node id and longest endpoint id, in bytes.
inline constexpr std::size_t MAX_ID_LEN = 64;
// Longest port name, in bytes.
inline constexpr std::size_t MAX_PORT_NAME_LEN = 32;
// Most `virtualEndpoint` nodes in one graph: the figure that "ready" reports.
inline constexpr std::size_t MAX_PUBLISHED_ENDPOINTS = kelvarine::MAX_PUBLISHED_ENDPOINTS;

bool is_valid_identifier(std::string_view text, std::size_t max_len);

}  // namespace kelvarine::graph

#endif  // KELVARINE_GRAPH_LIMITS_H_
