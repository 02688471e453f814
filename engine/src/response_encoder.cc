/*
 * Builds a response's JSON by appending pieces of text to the caller's string, with no tree in
 * between. encode_response writes the envelope, then write_type_tag, then the write_payload
 * overload that std::visit picks for the body held. Each piece carries its own commas, quotes and
 * braces, so the calls give valid JSON only in this order. Text that may hold any byte goes
 * through write_escaped and its table, while fixed names are copied unchecked.
 */
#include "response_encoder.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

namespace kelvarine {
namespace {

using namespace std::string_view_literals;

// For each byte: 0 when written as it is, otherwise the letter of its short
// escape, or 'u' for the \u00xx form.
constexpr auto kEscapes = [] {
  // The array sits in a struct because a function cannot return a plain array.
  struct Table {
    char letter[256] = {};
  } table;
  // This runs first so that the short escapes below replace the 'u' of their own control bytes;
  // the quote and the backslash lie outside this range.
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

// The 1 in the text below is a literal, so raising PROTOCOL_VERSION stops the build here until
// that text is changed as well.
static_assert(PROTOCOL_VERSION == 1, "the envelope's opening text carries the version");
// Ends just after the requestId's opening quote, so the id must follow without quotes of its own.
constexpr std::string_view kEnvelopeStart = R"({"protocolVersion":1,"requestId":")";

void write_unsigned(std::string& out, std::uint64_t value) {
  // The largest 64-bit value, 18446744073709551615, has 20 digits, so to_chars always has room and
  // its error code needs no check.
  char digits[20];
  const char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, static_cast<std::size_t>(end - digits));
}

void write_bool(std::string& out, bool value) {
  if (value) {
    out += "true"sv;
  } else {
    out += "false"sv;
  }
}

// One of the system's own names (types, codes, modes): plain ASCII that
// needs no escapes.
void write_name(std::string& out, std::string_view name) {
  out += '"';
  out += name;
  out += '"';
}

// The text of a JSON string without its quotes: each run of bytes that need
// no escape is appended whole.
void write_escaped(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  // Where char is signed, a byte such as 0xC3 is negative; the cast keeps the table index within 0
  // to 255.
  const auto needs_escape = [](char c) {
    return kEscapes.letter[static_cast<unsigned char>(c)] != 0;
  };
  // Start of the bytes not yet written. For a, newline, b the loop appends "a" and then \n, and
  // the last append adds "b".
  const char* run = text.data();
  const char* const end = text.data() + text.size();
  for (const char* at = std::find_if(run, end, needs_escape); at != end;
       at = std::find_if(run, end, needs_escape)) {
    out.append(run, static_cast<std::size_t>(at - run));
    const auto byte = static_cast<unsigned char>(*at);
    const char letter = kEscapes.letter[byte];
    if (letter == 'u') {
      const char escape[] = {'\\', 'u', '0', '0', kHex[byte >> 4], kHex[byte & 0xF]};
      out.append(escape, sizeof escape);
    } else {
      const char escape[] = {'\\', letter};
      out.append(escape, sizeof escape);
    }
    run = at + 1;
  }
  out.append(run, static_cast<std::size_t>(end - run));
}

void write_payload(std::string& out, const body::Ready& ready) {
  const Capabilities& caps = ready.capabilities;
  out += R"(,"payload":{"capabilities":{"shadow":)"sv;
  write_bool(out, caps.shadow);
  out += R"(,"nativeCapture":)"sv;
  write_bool(out, caps.nativeCapture);
  out += R"(,"nativeOutput":)"sv;
  write_bool(out, caps.nativeOutput);
  out += R"(,"maxInputs":)"sv;
  write_unsigned(out, caps.maxInputs);
  out += R"(,"maxPublishedEndpoints":)"sv;
  write_unsigned(out, caps.maxPublishedEndpoints);
  out += "}}"sv;
}

void write_payload(std::string& out, const body::Snapshot& snapshot) {
  out += R"(,"payload":{"running":)"sv;
  write_bool(out, snapshot.running);
  out += R"(,"mode":)"sv;
  // A snapshot without a mode keeps the key and writes null, so the member is present either way.
  if (snapshot.mode) {
    write_name(out, engine_mode_name(*snapshot.mode));
  } else {
    out += "null"sv;
  }
  out += R"(,"graphGeneration":)"sv;
  write_unsigned(out, snapshot.graphGeneration);
  out += '}';
}

void write_payload(std::string& out, const Fault& fault) {
  out += R"(,"payload":{"code":)"sv;
  write_name(out, fault_code_text(fault.code));
  out += R"(,"message":)"sv;
  // The message is free text and needs escaping, unlike the code above.
  write_json_string(out, fault.message);
  out += R"(,"recoverable":)"sv;
  write_bool(out, fault.recoverable);
  out += '}';
}

// These bodies have no payload member at all, yet the visit in encode_response needs an overload
// to call for them.
void write_payload(std::string&, const body::GraphApplied&) {}
void write_payload(std::string&, const body::Stopped&) {}

}  // namespace

void write_json_string(std::string& out, std::string_view text) {
  out += '"';
  write_escaped(out, text);
  out += '"';
}

void write_type_tag(std::string& out, const ResponseBody& body, bool first_member) {
  // Each body's member with its separator in front.
  struct TypeTag {
    std::string_view operator()(const body::Ready&) const { return R"(,"type":"ready")"; }
    std::string_view operator()(const body::GraphApplied&) const {
      return R"(,"type":"graphApplied")";
    }
    std::string_view operator()(const body::Snapshot&) const { return R"(,"type":"snapshot")"; }
    std::string_view operator()(const body::Stopped&) const { return R"(,"type":"stopped")"; }
    std::string_view operator()(const Fault&) const { return R"(,"type":"fault")"; }
  };
  // The views point at string literals, so they stay valid after the temporary visitor is gone.
  const std::string_view tag = std::visit(TypeTag{}, body);
  out += first_member ? tag.substr(1) : tag;
}

void encode_response(const Response& response, std::string& out) {
  out += kEnvelopeStart;
  write_escaped(out, response.requestId);
  // Begins with the quote that closes the requestId.
  out += R"(","generation":)"sv;
  write_unsigned(out, response.generation);
  write_type_tag(out, response.body, false);
  std::visit([&out](const auto& body) { write_payload(out, body); }, response.body);
  // Closes the envelope; a payload has already closed its own braces. A Stopped body for id r at
  // generation 3 ends as {"protocolVersion":1,"requestId":"r","generation":3,"type":"stopped"}.
  out += '}';
}

}  // namespace kelvarine
