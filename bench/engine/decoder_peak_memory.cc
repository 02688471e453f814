// Peak memory of decoding one maximal (1 MiB) frame of a given shape: builds
// the frame, pushes it into a decoder in reads of 8192 bytes, and prints the
// growth of the peak resident set size. Shapes that stress the value forms:
//   arrays    {"extra":[[],[],...]}          many empty containers
//   numbers   {"extra":[0,0,...]}            many scalars
//   objects   {"extra":[{},{},...]}
//   strings   {"extra":["","",...]}
//   graph-arrays / graph-numbers / graph-objects / graph-members: the same
//   inside the graph of a "configureGraph", which is also built into a value
//   tree.
// Usage: kelvarine_decoder_memory_bench SHAPE
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "decoder.h"
#include "engine_limits.h"

namespace {

long peak_kib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

std::string fill(const std::string& head, const std::string& open, const std::string& item,
                 const std::string& close) {
  std::string text = head + open;
  const std::size_t room = kelvarine::MAX_FRAME_BYTES - close.size();
  bool first = true;
  while (text.size() + item.size() + 1 <= room) {
    if (!first) text += ",";
    text += item;
    first = false;
  }
  return text + close;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s SHAPE\n", argv[0]);
    return 2;
  }
  const std::string shape = argv[1];
  const std::string stop =
      R"({"protocolVersion":1,"requestId":"m","generation":1,"type":"stop","extra":)";
  const std::string graph =
      R"({"protocolVersion":1,"requestId":"m","generation":1,"type":"configureGraph","payload":{"graph":)";
  std::string json;
  if (shape == "arrays")
    json = fill(stop, "[", "[]", "]}");
  else if (shape == "numbers")
    json = fill(stop, "[", "0", "]}");
  else if (shape == "objects")
    json = fill(stop, "[", "{}", "]}");
  else if (shape == "strings")
    json = fill(stop, "[", "\"\"", "]}");
  else if (shape == "graph-arrays")
    json = fill(graph, "[", "[]", "]}}");
  else if (shape == "graph-numbers")
    json = fill(graph, "[", "0", "]}}");
  else if (shape == "graph-objects")
    json = fill(graph, "[", "{}", "]}}");
  else if (shape == "graph-members") {
    // Distinct one-byte-ish keys are too few; numbered keys keep members apart.
    std::string text = graph + "{";
    for (int i = 0; text.size() < kelvarine::MAX_FRAME_BYTES - 40; ++i) {
      if (i > 0) text += ",";
      text += "\"" + std::to_string(i) + "\":0";
    }
    json = text + "}}}";
  } else {
    std::fprintf(stderr, "unknown shape %s\n", shape.c_str());
    return 2;
  }
  std::string bytes(4, '\0');
  const std::size_t length = json.size();
  bytes[0] = static_cast<char>(length >> 24);
  bytes[1] = static_cast<char>(length >> 16);
  bytes[2] = static_cast<char>(length >> 8);
  bytes[3] = static_cast<char>(length);
  bytes += json;

  const long before = peak_kib();
  std::size_t commands = 0;
  {
    kelvarine::protocol::Decoder decoder;
    for (std::size_t at = 0; at < bytes.size(); at += kelvarine::READ_CHUNK_BYTES) {
      auto got = decoder.push(std::string_view(bytes).substr(at, kelvarine::READ_CHUNK_BYTES));
      if (!got) {
        std::fprintf(stderr, "%s\n", got.error().display().c_str());
        return 1;
      }
      commands += got->size();
    }
  }
  const long after = peak_kib();
  std::printf(
      "%-14s frame %zu bytes, %zu command(s), peak RSS %ld KiB before, %ld KiB after, "
      "growth %.1f MiB\n",
      shape.c_str(), json.size(), commands, before, after,
      static_cast<double>(after - before) / 1024.0);
  return 0;
}
