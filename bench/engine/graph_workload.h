// The "configureGraph" workload of the engine's pipe benchmark: a graph at
// every limit that validation allows.
#ifndef KELVARINE_BENCH_GRAPH_WORKLOAD_H_
#define KELVARINE_BENCH_GRAPH_WORKLOAD_H_

#include <cstddef>
#include <string>

namespace kelvarine::bench {

// A valid graph of 256 nodes and 1,024 edges, with 64-byte ids, 32-byte port
// names and four virtual endpoints, as compact JSON.
std::string maximal_graph_json();

}  // namespace kelvarine::bench

#endif  // KELVARINE_BENCH_GRAPH_WORKLOAD_H_
