#include "response_encoder.h"

#include <charconv>
#include <cstdint>
#include <cstring>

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

// Room for every member of a response other than its two free texts, the
// requestId and a fault's message: keys, punctuation, numbers and names.
constexpr std::size_t kFixedRoom = 256;

// Room enough for `text` as a JSON string, quotes included: exact for long
// texts; short ones get room for the worst case rather than a scan.
std::size_t json_string_room(std::string_view text) {
  constexpr std::size_t kShort = 64;
  if (text.size() <= kShort) return text.size() * 6 + 2;
  std::size_t size = text.size() + 2;
  for (const char c : text) {
    const char letter = kEscapes.letter[static_cast<unsigned char>(c)];
    if (letter != 0) size += letter == 'u' ? 5 : 1;
  }
  return size;
}

char* put(char* p, std::string_view text) {
  std::memcpy(p, text.data(), text.size());
  return p + text.size();
}

char* put_unsigned(char* p, std::uint64_t value) {
  return std::to_chars(p, p + 20, value).ptr;
}

char* put_bool(char* p, bool value) {
  return put(p, value ? "true" : "false");
}

char* put_json_string(char* p, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  *p++ = '"';
  const char* run = text.data();
  const char* const end = text.data() + text.size();
  for (const char* c = run; c != end; ++c) {
    const char letter = kEscapes.letter[static_cast<unsigned char>(*c)];
    if (letter == 0) continue;
    p = put(p, std::string_view(run, static_cast<std::size_t>(c - run)));
    *p++ = '\\';
    *p++ = letter;
    if (letter == 'u') {
      const auto byte = static_cast<unsigned char>(*c);
      *p++ = '0';
      *p++ = '0';
      *p++ = kHex[byte >> 4];
      *p++ = kHex[byte & 0xF];
    }
    run = c + 1;
  }
  p = put(p, std::string_view(run, static_cast<std::size_t>(end - run)));
  *p++ = '"';
  return p;
}

// One of the system's own names (types, codes, modes): plain ASCII that
// needs no escapes.
char* put_name(char* p, std::string_view name) {
  *p++ = '"';
  p = put(p, name);
  *p++ = '"';
  return p;
}

char* put_type_tag(char* p, const ResponseBody& body, bool first_member) {
  if (!first_member) *p++ = ',';
  p = put(p, R"("type":)");
  return put_name(p, response_type_name(body));
}

char* put_payload(char* p, const body::Ready& ready) {
  const Capabilities& caps = ready.capabilities;
  p = put(p, R"(,"payload":{"capabilities":{"shadow":)");
  p = put_bool(p, caps.shadow);
  p = put(p, R"(,"nativeCapture":)");
  p = put_bool(p, caps.nativeCapture);
  p = put(p, R"(,"nativeOutput":)");
  p = put_bool(p, caps.nativeOutput);
  p = put(p, R"(,"maxInputs":)");
  p = put_unsigned(p, caps.maxInputs);
  p = put(p, R"(,"maxPublishedEndpoints":)");
  p = put_unsigned(p, caps.maxPublishedEndpoints);
  return put(p, "}}");
}

char* put_payload(char* p, const body::Snapshot& snapshot) {
  p = put(p, R"(,"payload":{"running":)");
  p = put_bool(p, snapshot.running);
  p = put(p, R"(,"mode":)");
  p = snapshot.mode ? put_name(p, engine_mode_name(*snapshot.mode)) : put(p, "null");
  p = put(p, R"(,"graphGeneration":)");
  p = put_unsigned(p, snapshot.graphGeneration);
  *p++ = '}';
  return p;
}

char* put_payload(char* p, const Fault& fault) {
  p = put(p, R"(,"payload":{"code":)");
  p = put_name(p, fault_code_text(fault.code));
  p = put(p, R"(,"message":)");
  p = put_json_string(p, fault.message);
  p = put(p, R"(,"recoverable":)");
  p = put_bool(p, fault.recoverable);
  *p++ = '}';
  return p;
}

char* put_payload(char* p, const body::GraphApplied&) {
  return p;
}
char* put_payload(char* p, const body::Stopped&) {
  return p;
}

}  // namespace

void write_json_string(std::string& out, std::string_view text) {
  const std::size_t at = out.size();
  out.resize(at + json_string_room(text));
  char* end = put_json_string(out.data() + at, text);
  out.resize(static_cast<std::size_t>(end - out.data()));
}

void write_type_tag(std::string& out, const ResponseBody& body, bool first_member) {
  const std::size_t at = out.size();
  out.resize(at + kFixedRoom);
  char* end = put_type_tag(out.data() + at, body, first_member);
  out.resize(static_cast<std::size_t>(end - out.data()));
}

std::string encode_response(const Response& response) {
  std::string out;
  append_response(out, response);
  return out;
}

void append_response(std::string& out, const Response& response) {
  // Room made once for the whole text, trimmed at the end.
  std::size_t room = kFixedRoom + json_string_room(response.requestId);
  if (const auto* fault = std::get_if<Fault>(&response.body)) {
    room += json_string_room(fault->message);
  }
  const std::size_t at = out.size();
  out.resize(at + room);
  char* p = out.data() + at;
  p = put(p, R"({"protocolVersion":)");
  p = put_unsigned(p, PROTOCOL_VERSION);
  p = put(p, R"(,"requestId":)");
  p = put_json_string(p, response.requestId);
  p = put(p, R"(,"generation":)");
  p = put_unsigned(p, response.generation);
  p = put_type_tag(p, response.body, false);
  p = std::visit([p](const auto& variant) { return put_payload(p, variant); }, response.body);
  *p++ = '}';
  out.resize(static_cast<std::size_t>(p - out.data()));
}

}  // namespace kelvarine
