/*
 * Turns values into the short texts that error messages embed. Both describe overloads go through
 * one template that switches on the value's kind and hands the payload to the describe function
 * for that kind. Texts then pass through quote_text and floats through float_text, which hold the
 * real formatting work. No state is kept between calls.
 */
#include "json/describe.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

#include "json/buffered_value.h"
#include "json/json_value.h"

namespace kelvarine::json {
namespace {

// True for characters that would be invisible, ambiguous or disruptive if printed raw. The general
// category settles most cases; the default branch also catches combining marks, which would
// otherwise attach to the character before them, even to the opening quotation mark.
bool needs_unicode_escape(UChar32 c) {
  switch (u_charType(c)) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_SURROGATE:
    case U_PRIVATE_USE_CHAR:
    case U_UNASSIGNED:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
      return true;
    case U_SPACE_SEPARATOR:
      return c != 0x20;
    default:
      return u_hasBinaryProperty(c, UCHAR_GRAPHEME_EXTEND) != 0;
  }
}

void append_unicode_escape(std::string& out, UChar32 c) {
  // Eight digits are enough: the largest code point, 10ffff, needs six. The conversion writes
  // neither leading zeros nor a terminator, hence the explicit end pointer.
  char digits[8];
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, static_cast<std::uint32_t>(c), 16);
  (void)ec;
  out.append("\\u{").append(digits, end).append("}");
}

// One body serves both value classes, which share the names of their kind and accessor functions.
// The kind is tested before each accessor because an accessor is valid only for its own kind.
template <class Value>
std::string describe_value(const Value& value) {
  switch (value.kind()) {
    case ValueKind::kNull:
      return describe_null();
    case ValueKind::kBoolean:
      return describe_bool(value.as_bool());
    case ValueKind::kNumber:
      switch (value.number_kind()) {
        case NumberKind::kUnsigned:
          return describe_unsigned(value.as_unsigned());
        case NumberKind::kSigned:
          return describe_signed(value.as_signed());
        case NumberKind::kFloat:
          return describe_float(value.as_float());
      }
      break;
    case ValueKind::kText:
      return describe_text(value.as_text());
    case ValueKind::kArray:
      return describe_sequence();
    case ValueKind::kObject:
      return describe_map();
  }
  return describe_null();
}

}  // namespace

std::string quote_text(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out.push_back('"');
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  std::int32_t i = 0;
  while (i < length) {
    const std::uint8_t b = bytes[i];
    if (b >= 0x20 && b < 0x7f) {
      if (b == '"' || b == '\\') out.push_back('\\');
      out.push_back(static_cast<char>(b));
      ++i;
      continue;
    }
    const std::int32_t start = i;
    UChar32 c;
    // Advances i past the whole sequence and sets c negative when the bytes are ill-formed, so the
    // loop moves on even over bad input. The start saved above is what lets a printable character
    // be copied as its original bytes.
    U8_NEXT(bytes, i, length, c);
    switch (c) {
      // Each continue here resumes the outer while loop, skipping the generic escaping below.
      case '\t':
        out.append("\\t");
        continue;
      case '\r':
        out.append("\\r");
        continue;
      case '\n':
        out.append("\\n");
        continue;
      case 0:
        out.append("\\0");
        continue;
      default:
        break;
    }
    if (c < 0) {
      append_unicode_escape(out, 0xfffd);
    } else if (needs_unicode_escape(c)) {
      append_unicode_escape(out, c);
    } else {
      out.append(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
    }
  }
  out.push_back('"');
  return out;
}

std::string float_text(double value) {
  // Negative zero compares equal to zero, so the sign bit has to be asked for separately.
  if (value == 0) return std::signbit(value) ? "-0.0" : "0.0";
  // The shortest round-trip digits in scientific form: [-]d[.ddd]e(+|-)xx.
  char buffer[40];
  auto [end, ec] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  (void)ec;
  std::string_view sci(buffer, static_cast<std::size_t>(end - buffer));
  std::string out;
  if (sci.front() == '-') {
    out.push_back('-');
    sci.remove_prefix(1);
  }
  // Splits the scientific form into bare digits and an exponent: 123.45 arrives as 1.2345e+02 and
  // becomes digits 12345 with exponent 2.
  const std::size_t e_at = sci.find('e');
  std::string digits;
  for (char ch : sci.substr(0, e_at)) {
    if (ch != '.') digits.push_back(ch);
  }
  int exponent = 0;
  const std::string_view exp_text = sci.substr(e_at + 1);
  // from_chars accepts a minus but no plus, so a plus is stepped over. Parsing also drops the
  // padding zero of a two-digit exponent such as 07.
  std::from_chars(exp_text.data() + (exp_text.front() == '+' ? 1 : 0),
                  exp_text.data() + exp_text.size(), exponent);
  const int count = static_cast<int>(digits.size());
  if (exponent >= -5 && exponent <= 15) {
    if (exponent >= 0) {
      // The integer part takes exponent + 1 digits. Digits 12345 with exponent 2 split into 123
      // and 45; digit 1 with exponent 2 is padded with two zeros to give 100.0.
      if (count > exponent + 1) {
        out.append(digits, 0, static_cast<std::size_t>(exponent + 1));
        out.push_back('.');
        out.append(digits, static_cast<std::size_t>(exponent + 1));
      } else {
        out.append(digits);
        out.append(static_cast<std::size_t>(exponent + 1 - count), '0');
        out.append(".0");
      }
    } else {
      out.append("0.");
      // The point is followed by -exponent - 1 zeros: 0.00025 has digits 25 and exponent -4, so
      // three zeros precede them.
      out.append(static_cast<std::size_t>(-exponent - 1), '0');
      out.append(digits);
    }
    return out;
  }
  out.push_back(digits.front());
  if (count > 1) {
    out.push_back('.');
    out.append(digits, 1);
  }
  out.push_back('e');
  // Exponent 0 was laid out positionally above, so anything not positive here is negative.
  out.push_back(exponent > 0 ? '+' : '-');
  out.append(std::to_string(std::abs(exponent)));
  return out;
}

std::string describe_null() {
  return "null";
}

std::string describe_bool(bool value) {
  return value ? "boolean `true`" : "boolean `false`";
}

std::string describe_unsigned(std::uint64_t value) {
  return "integer `" + std::to_string(value) + "`";
}

std::string describe_signed(std::int64_t value) {
  return "integer `" + std::to_string(value) + "`";
}

std::string describe_float(double value) {
  return "floating point `" + float_text(value) + "`";
}

std::string describe_text(std::string_view text) {
  return "string " + quote_text(text);
}

std::string describe_sequence() {
  return "sequence";
}

std::string describe_map() {
  return "map";
}

std::string describe(const JsonValue& value) {
  return describe_value(value);
}

std::string describe(const BufferedValue& value) {
  return describe_value(value);
}

}  // namespace kelvarine::json
