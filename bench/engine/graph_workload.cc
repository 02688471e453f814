#include "graph_workload.h"

#include <cstdio>
#include <string>

namespace kelvarine::bench {
namespace {

constexpr int kNodes = 256;
constexpr int kEdges = 1024;
constexpr int kEndpoints = 4;

// A 64-byte node id.
std::string node_id(int i) {
  char head[16];
  std::snprintf(head, sizeof head, "node-%03d-", i);
  std::string id = head;
  id.resize(64, 'n');
  return id;
}

// A 32-byte port name, distinct for each `i`.
std::string port(const char* side, int i) {
  char head[16];
  std::snprintf(head, sizeof head, "%s-%02d-", side, i);
  std::string name = head;
  name.resize(32, 'p');
  return name;
}

}  // namespace

std::string maximal_graph_json() {
  // Node i sends to nodes i+1 .. i+5 through its out port k and their in port
  // k, so the graph has no cycle; the last four nodes are virtual endpoints,
  // which only receive.
  constexpr int kFanOut = 5;
  std::string json = R"({"schemaVersion":1,"nodes":[)";
  for (int i = 0; i < kNodes; ++i) {
    if (i > 0) json += ',';
    const bool endpoint = i >= kNodes - kEndpoints;
    json += R"({"id":")" + node_id(i) + R"(","kind":")" +
            (endpoint ? "virtualEndpoint" : "mixBus") + '"';
    if (endpoint) json += R"(,"endpointId":")" + node_id(i) + '"';
    json += R"(,"channelLayout":"stereo","inputPorts":[)";
    for (int k = 0; k < kFanOut; ++k) json += (k ? ",\"" : "\"") + port("in", k) + '"';
    json += R"(],"outputPorts":[)";
    if (!endpoint) {
      for (int k = 0; k < kFanOut; ++k) json += (k ? ",\"" : "\"") + port("out", k) + '"';
    }
    json += "]}";
  }
  json += R"(],"edges":[)";
  int edges = 0;
  for (int i = 0; i < kNodes - kEndpoints && edges < kEdges; ++i) {
    for (int k = 0; k < kFanOut && edges < kEdges; ++k) {
      const int target = i + 1 + k;
      if (target >= kNodes) break;
      if (edges > 0) json += ',';
      json += R"({"from":{"nodeId":")" + node_id(i) + R"(","port":")" + port("out", k) +
              R"("},"to":{"nodeId":")" + node_id(target) + R"(","port":")" + port("in", k) +
              R"("}})";
      ++edges;
    }
  }
  json += "]}";
  return json;
}

}  // namespace kelvarine::bench
