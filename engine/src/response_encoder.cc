#include "response_encoder.h"

#include <charconv>
#include <cstdint>

namespace kelvarine {
namespace {

// For each byte: 0 when written as it is, otherwise the letter of its short
// escape, or 'u' for the \u00xx form.
constexpr auto kEscapes = [] {
  struct Table {
    char letter[256] = {};
  } table;
  for (int c = 0; c < 0x20; ++c) table.letter[c] = 'u';
  table.letter[static_cast<unsigned char>('\b')] = 'b';
  table.letter[static_cast<unsigned char>('\t')] = 't';
  table.letter[static_cast<unsigned char>('\n')] = 'n';
  table.letter[static_cast<unsigned char>('\f')] = 'f';
  table.letter[static_cast<unsigned char>('\r')] = 'r';
  table.letter[static_cast<unsigned char>('"')] = '"';
  table.letter[static_cast<unsigned char>('\\')] = '\\';
  return table;
}();

constexpr std::size_t kFirstCapacity = 256;

void write_unsigned(std::string& out, std::uint64_t value) {
  char digits[20];
  const char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, static_cast<std::size_t>(end - digits));
}

void write_bool(std::string& out, bool value) {
  out += value ? "true" : "false";
}

// One of the system's own names (types, codes, modes): plain ASCII that
// needs no escapes.
void write_name(std::string& out, std::string_view name) {
  out += '"';
  out += name;
  out += '"';
}

void write_payload(std::string& out, const body::Ready& ready) {
  const Capabilities& caps = ready.capabilities;
  out += R"(,"payload":{"capabilities":{"shadow":)";
  write_bool(out, caps.shadow);
  out += R"(,"nativeCapture":)";
  write_bool(out, caps.nativeCapture);
  out += R"(,"nativeOutput":)";
  write_bool(out, caps.nativeOutput);
  out += R"(,"maxInputs":)";
  write_unsigned(out, caps.maxInputs);
  out += R"(,"maxPublishedEndpoints":)";
  write_unsigned(out, caps.maxPublishedEndpoints);
  out += "}}";
}

void write_payload(std::string& out, const body::Snapshot& snapshot) {
  out += R"(,"payload":{"running":)";
  write_bool(out, snapshot.running);
  out += R"(,"mode":)";
  if (snapshot.mode) {
    write_name(out, engine_mode_name(*snapshot.mode));
  } else {
    out += "null";
  }
  out += R"(,"graphGeneration":)";
  write_unsigned(out, snapshot.graphGeneration);
  out += '}';
}

void write_payload(std::string& out, const Fault& fault) {
  out += R"(,"payload":{"code":)";
  write_name(out, fault_code_text(fault.code));
  out += R"(,"message":)";
  write_json_string(out, fault.message);
  out += R"(,"recoverable":)";
  write_bool(out, fault.recoverable);
  out += '}';
}

void write_payload(std::string&, const body::GraphApplied&) {}
void write_payload(std::string&, const body::Stopped&) {}

}  // namespace

void write_json_string(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const char letter = kEscapes.letter[byte];
    if (letter == 0) continue;
    out.append(text.data() + run, i - run);
    if (letter == 'u') {
      const char escape[] = {'\\', 'u', '0', '0', kHex[byte >> 4], kHex[byte & 0xF]};
      out.append(escape, sizeof escape);
    } else {
      const char escape[] = {'\\', letter};
      out.append(escape, sizeof escape);
    }
    run = i + 1;
  }
  out.append(text.data() + run, text.size() - run);
  out += '"';
}

void write_type_tag(std::string& out, const ResponseBody& body, bool first_member) {
  out += first_member ? R"("type":")" : R"(,"type":")";
  out += response_type_name(body);
  out += '"';
}

std::string encode_response(const Response& response) {
  // Room from the start for every answer but one with long free texts, so
  // that a snapshot answer (about 150 bytes) is not copied while it grows.
  std::string out;
  out.reserve(kFirstCapacity);
  out += R"({"protocolVersion":)";
  write_unsigned(out, PROTOCOL_VERSION);
  out += R"(,"requestId":)";
  write_json_string(out, response.requestId);
  out += R"(,"generation":)";
  write_unsigned(out, response.generation);
  write_type_tag(out, response.body, false);
  std::visit([&out](const auto& body) { write_payload(out, body); }, response.body);
  out += '}';
  return out;
}

}  // namespace kelvarine
