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
  table.letter['\b'] = 'b';
  table.letter['\t'] = 't';
  table.letter['\n'] = 'n';
  table.letter['\f'] = 'f';
  table.letter['\r'] = 'r';
  table.letter['"'] = '"';
  table.letter['\\'] = '\\';
  return table;
}();

void write_unsigned(std::string& out, std::uint64_t value) {
  char digits[20];
  auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

void write_bool(std::string& out, bool value) {
  out.append(value ? "true" : "false");
}

void write_payload(std::string& out, const body::Ready& ready) {
  const Capabilities& caps = ready.capabilities;
  out.append(R"(,"payload":{"capabilities":{"shadow":)");
  write_bool(out, caps.shadow);
  out.append(R"(,"nativeCapture":)");
  write_bool(out, caps.nativeCapture);
  out.append(R"(,"nativeOutput":)");
  write_bool(out, caps.nativeOutput);
  out.append(R"(,"maxInputs":)");
  write_unsigned(out, caps.maxInputs);
  out.append(R"(,"maxPublishedEndpoints":)");
  write_unsigned(out, caps.maxPublishedEndpoints);
  out.append("}}");
}

void write_payload(std::string& out, const body::Snapshot& snapshot) {
  out.append(R"(,"payload":{"running":)");
  write_bool(out, snapshot.running);
  out.append(R"(,"mode":)");
  if (snapshot.mode) {
    write_json_string(out, engine_mode_name(*snapshot.mode));
  } else {
    out.append("null");
  }
  out.append(R"(,"graphGeneration":)");
  write_unsigned(out, snapshot.graphGeneration);
  out.push_back('}');
}

void write_payload(std::string& out, const Fault& fault) {
  out.append(R"(,"payload":{"code":)");
  write_json_string(out, fault_code_text(fault.code));
  out.append(R"(,"message":)");
  write_json_string(out, fault.message);
  out.append(R"(,"recoverable":)");
  write_bool(out, fault.recoverable);
  out.push_back('}');
}

void write_payload(std::string&, const body::GraphApplied&) {}
void write_payload(std::string&, const body::Stopped&) {}

}  // namespace

void write_json_string(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  const char* run = text.data();
  const char* const end = text.data() + text.size();
  for (const char* p = run; p != end; ++p) {
    const char letter = kEscapes.letter[static_cast<unsigned char>(*p)];
    if (letter == 0) continue;
    out.append(run, p);
    if (letter == 'u') {
      const auto byte = static_cast<unsigned char>(*p);
      const char escape[] = {'\\', 'u', '0', '0', kHex[byte >> 4], kHex[byte & 0xF]};
      out.append(escape, sizeof escape);
    } else {
      const char escape[] = {'\\', letter};
      out.append(escape, sizeof escape);
    }
    run = p + 1;
  }
  out.append(run, end);
  out.push_back('"');
}

void write_type_tag(std::string& out, const ResponseBody& body, bool first_member) {
  if (!first_member) out.push_back(',');
  out.append(R"("type":)");
  write_json_string(out, response_type_name(body));
}

std::string encode_response(const Response& response) {
  std::string out;
  out.reserve(128);
  out.append(R"({"protocolVersion":)");
  write_unsigned(out, PROTOCOL_VERSION);
  out.append(R"(,"requestId":)");
  write_json_string(out, response.requestId);
  out.append(R"(,"generation":)");
  write_unsigned(out, response.generation);
  write_type_tag(out, response.body, false);
  std::visit([&out](const auto& variant) { write_payload(out, variant); }, response.body);
  out.push_back('}');
  return out;
}

}  // namespace kelvarine
