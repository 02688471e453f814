/*
 * Builds the array in one string: prettyJsonArray lays out brackets, separators and indents, and
 * passes each key and value through appendJsonString for quoting and escaping.
 */
#include "device-list/pretty_json.h"

namespace dortalune {
namespace {

constexpr std::string_view kIndent = "  ";

void appendIndent(std::string& out, int depth) {
  for (int i = 0; i < depth; ++i) out += kIndent;
}

}  // namespace

void appendJsonString(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (const char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '/':
        out += "\\/";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default: {
        // Plain char may be signed; without the cast a UTF-8 byte such as 0xC3 would be negative,
        // fall below 0x20 and be escaped.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20) {
          out += "\\u00";
          out += kHex[byte >> 4];
          out += kHex[byte & 0xF];
        } else {
          out += c;
        }
      }
    }
  }
  out += '"';
}

std::string prettyJsonArray(std::span<const JsonStringObject> objects) {
  std::string out = "[\n";
  bool firstObject = true;
  for (const JsonStringObject& object : objects) {
    // Written before each object but the first, so no comma trails the last.
    if (!firstObject) out += ",\n";
    firstObject = false;
    appendIndent(out, 1);
    out += "{\n";
    bool firstMember = true;
    for (const auto& [key, value] : object) {
      if (!firstMember) out += ",\n";
      firstMember = false;
      appendIndent(out, 2);
      appendJsonString(out, key);
      out += " : ";
      appendJsonString(out, value);
    }
    out += '\n';
    appendIndent(out, 1);
    out += '}';
  }
  // With no objects this directly follows "[\n", which leaves the empty line between the brackets.
  out += "\n]";
  return out;
}

}  // namespace dortalune
